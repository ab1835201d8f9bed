/*
 * Adapts the card service to the command table. Arguments are read when the command is bound, so
 * bad arguments fail before any job runs. The job captures only the service pointer and the read
 * values, and runs later.
 */
#include "card_commands.hpp"

#include "../failure.hpp"
#include "../json_args.hpp"
#include "card_service.hpp"

namespace kavrol::host::card {

namespace {

// A missing service makes writes, configuration and digests fail with "ichki xato". Status and
// cancel handle a missing service themselves.
CardService& serviceOf(CardService* cards) {
  if (cards == nullptr) throw Failure("ichki xato");
  return *cards;
}

}  // namespace

Job bindNfcConfigure(HostContext& host, const Json& args) {
  const JsonFields f(args, "");
  return [cards = host.cards, cardKey = f.string("cardKey"), pwdKey = f.string("pwdKey")]() -> Json {
    serviceOf(cards).configure(cardKey, pwdKey);
    return nullptr;
  };
}

Job bindNfcStatus(HostContext& host, const Json&) {
  return [cards = host.cards]() -> Json {
    // With no card service there is no reader, so the status answers "no-reader" instead of
    // failing.
    return cards == nullptr ? std::string(readerStateName(ReaderState::NoReader)) : cards->status();
  };
}

Job bindNfcWriteCard(HostContext& host, const Json& args) {
  const JsonFields f(args, "");
  return [cards = host.cards, tokenHex = f.string("tokenHex"), timeoutMs = f.optionalInteger("timeoutMs"),
          replace = f.optionalBoolean("replace").value_or(false)]() -> Json {
    serviceOf(cards).writeCard(tokenHex, timeoutMs, replace);
    return nullptr;
  };
}

Job bindNfcCancelWrite(HostContext& host, const Json&) {
  return [cards = host.cards]() -> Json {
    // Cancelling without a service does nothing, so it never fails.
    if (cards != nullptr) cards->cancelWrite();
    return nullptr;
  };
}

Job bindNfcUidDigest(HostContext& host, const Json& args) {
  const JsonFields f(args, "");
  return [cards = host.cards, uid = f.string("uid")]() -> Json { return serviceOf(cards).uidDigest(uid); };
}

}  // namespace kavrol::host::card
