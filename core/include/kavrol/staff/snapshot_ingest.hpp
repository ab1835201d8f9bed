// What a full snapshot changes on the device, decided in one pure step: the
// converted cache rows, the raw reference, terminal info, the cursor, the
// staff freshness, the card settings and the PIN policy for the device's
// credentials. The page writes the answer to the store in order.
#pragma once

#include <cstdint>
#include <string>

#include "kavrol/boundary/json.hpp"

namespace kavrol::snapshot {

using Json = kavrol::Json;

struct IngestContext {
  std::string locationId;
  std::string deviceId;
  std::int64_t now = 0;         // device time, ms
  Json creds = Json::object();  // the stored device credentials
  Json cardSettings;            // the stored card settings, or null
};

// The raw reference: {version, stream?, sections} with every reference
// section the snapshot carries, rows as received.
Json referenceOf(const Json& snapshot);

// Card settings {keys, idleLockMinutes, courseGaps, cashLimit} from the
// tenant of `sections` over the previous ones. `keys` is {cardKey, pwdKey}
// when the caller has both, otherwise the previous keys are kept.
Json cardSettingsFrom(const Json& previous, const Json& sections, const Json& keys);

// The credentials after the PIN policy of the snapshot: without offline PINs
// for this device the PIN, card and card-protection keys are removed;
// otherwise a new PIN key is taken.
Json credsAfterPolicy(const Json& creds, const Json& snapshot, const std::string& deviceId);
// The device row says offline PINs are not allowed here.
bool offlinePinWithdrawn(const Json& snapshot, const std::string& deviceId);

// {local, reference, terminal, reservations, landmarks, houseAccounts,
//  discountOptionsBp, takeawayBp, roleOverrides, roleLevels, floorRev,
//  cursor, staffSyncedAt, creds, credsChanged, cardSettings, cardChanged}.
Json ingestPlan(const Json& snapshot, const IngestContext& context);

}  // namespace kavrol::snapshot
