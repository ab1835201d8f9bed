// The card service's commands for the command table: each reads its arguments
// and binds them into the job that runs against host.cards.
#pragma once

#include "../commands.hpp"

namespace kavrol::host::card {

Job bindNfcConfigure(HostContext& host, const Json& args);
Job bindNfcStatus(HostContext& host, const Json& args);
// Optional `replace`: true lets the write overwrite a token already on one of
// our cards (without it such a card answers "has-token").
Job bindNfcWriteCard(HostContext& host, const Json& args);
Job bindNfcCancelWrite(HostContext& host, const Json& args);
Job bindNfcUidDigest(HostContext& host, const Json& args);

}  // namespace kavrol::host::card
