// The two card families' own read and write steps, behind card_protocol.
#pragma once

#include "card_protocol.hpp"

namespace kavrol::host::card::detail {

ReadOutcome readClassic(CardLink& link, const CardKeys& keys);
WriteOutcome writeClassic(CardLink& link, const CardKeys& keys, const WriteRequest& request);
ReadOutcome readNtag(CardLink& link, const CardKeys& keys);
WriteOutcome writeNtag(CardLink& link, const CardKeys& keys, const WriteRequest& request);

inline WriteOutcome failed(WriteCode code, std::string detail = {}) {
  return WriteOutcome{.code = code, .uid = {}, .detail = std::move(detail)};
}

}  // namespace kavrol::host::card::detail
