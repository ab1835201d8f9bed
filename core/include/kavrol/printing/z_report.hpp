// The Z report of a closed cash drawer as a paper document, from the hub's
// drawer report. A figure the hub leaves out (null) is not printed at all:
// a blind count hides the expected cash and the difference, never as 0.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kavrol/money/money.hpp"
#include "kavrol/printing/print_spec.hpp"
#include "kavrol/text/locale.hpp"

namespace kavrol {

struct ZTender {
  std::string tenderType;
  Tiyin amount = 0;
  std::int64_t count = 0;
};

// One acquirer's figures of the payment terminal's report.
struct ZTerminalFigures {
  std::optional<Tiyin> expected, reported, variance;
};

struct ZReportInput {
  std::string brand;
  Locale locale = DEFAULT_LOCALE;
  std::string businessDay;
  std::optional<std::string> openedAt, closedAt;  // local HH:MM
  std::optional<std::string> closedBy;
  std::string printedAt;  // local HH:MM

  Tiyin openingAmount = 0;
  Tiyin cashSales = 0;
  Tiyin paidIn = 0, paidOut = 0, deposits = 0, purchaserAdvances = 0;
  Tiyin wages = 0;
  std::int64_t wageCount = 0;
  std::optional<Tiyin> expectedAmount, countedAmount, variance;
  std::optional<Tiyin> floatAmount, handedOver;
  std::optional<std::string> handoverAccountName;
  std::optional<Tiyin> unassignedCash;
  std::vector<ZTender> tenders;
  std::int64_t refundCount = 0;
  Tiyin refundTotal = 0, refundCash = 0, refundCard = 0, refundQr = 0, refundOther = 0;
  std::int64_t checksClosed = 0;
  Tiyin netSales = 0, taxTotal = 0, discountTotal = 0, tipTotal = 0;
  std::int64_t voidsCount = 0;
  Tiyin voidsAmount = 0;
  std::int64_t fiscalClosed = 0, fiscalConfirmed = 0, fiscalMissing = 0;
  bool terminalEntered = false;
  ZTerminalFigures terminalQr, terminalCard;
};

PrintSpec zReportSpec(const ZReportInput& input);

}  // namespace kavrol
