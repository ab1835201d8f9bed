// The term glossary as data: key, kind, and the texts in uz, ru and en.
//
// Writing rules: uz uses "ʻ" (U+02BB) in oʻ and gʻ and "ʼ" (U+02BC) as the
// apostrophe sign, never the ASCII apostrophe; ru writes "ё" and quotes « »,
// and no word mixes Latin and Cyrillic letters; en uses US spelling and "’".
// Placeholders are the same in all three languages, and a no-break space
// (written \u00A0) stands between a number and the word after it.
//
// Every text that goes on paper must be drawable by the raster font; the
// glossary test checks that.
#include "kavrol/glossary.hpp"

namespace kavrol {

namespace {

using enum TermKind;

constexpr TermText plural(std::string_view one, std::string_view few, std::string_view many,
                          std::string_view other) {
  return TermText(one, few, many, other);
}

const Term TERMS[] = {
    // Receipt and guest check.
    {"receiptColumns", Label, "Nomi / Soni x Narx / Summa", "Товар / Кол-во х Цена / Сумма",
     "Item / Qty x Price / Total", "Column caption above the dish lines; keep it short for 58 mm paper"},
    {"subtotal", Label, "Oraliq summa", "Подытог", "Subtotal"},
    {"total", Label, "Jami", "Итого", "Total"},
    {"discount", Label, "Chegirma", "Скидка", "Discount"},
    {"serviceCharge", Label, "Xizmat haqi", "Сервисный сбор", "Service charge"},
    {"rounding", Label, "Yaxlitlash", "Округление", "Rounding"},
    {"amountDue", Label, "Toʻlovga", "К оплате", "Amount due"},
    {"inclVat", Label, "shu jumladan QQS {rate}", "в\u00A0т.\u00A0ч.\u00A0НДС\u00A0{rate}", "incl. VAT {rate}",
     "{rate} is the VAT rate with its percent sign"},
    {"perPersonLine", Label, "Har kishiga ({n}\u00A0kishi)", "На каждого ({n}\u00A0чел.)", "Per person ({n})"},
    {"change", Label, "Qaytim", "Сдача", "Change", "Money given back to the guest"},
    {"table", Label, "Stol", "Стол", "Table"},
    {"zoneLabel", Label, "Zona", "Зона", "Area"},
    {"checkButton", Label, "Chek", "Чек", "Check"},
    {"checkN", Label, "{n}-chek", "Чек {n}", "Check {n}", "One check of a split order"},
    {"server", Label, "Ofitsiant", "Официант", "Server"},
    {"cashier", Label, "Kassir", "Кассир", "Cashier"},
    {"guestsTitle", Label, "Mehmonlar soni", "Сколько гостей", "Number of guests"},
    {"openedLabel", Label, "Ochilgan", "Открыт", "Opened"},
    {"printedAtLabel", Label, "Chop etildi", "Напечатано", "Printed"},
    {"time", Label, "Vaqt", "Время", "Time"},
    {"note", Label, "Izoh", "Комментарий", "Note"},
    {"fiscalReceipt", Label, "Fiskal chek", "Фискальный чек", "Fiscal receipt"},
    {"fiscalSeparate", Message, "Fiskal chek alohida beriladi", "Фискальный чек выдаётся отдельно",
     "The fiscal receipt is issued separately"},
    {"notFiscalCheck", Message, "Bu fiskal chek emas", "Это не фискальный чек", "This is not a fiscal receipt"},
    {"taxId", Label, "STIR", "ИНН", "Tax ID"},
    {"thankYou", Message, "Rahmat! Yana kutib qolamiz", "Спасибо! Ждём вас снова", "Thank you! Come again"},
    {"copyMark", Label, "*** NUSXA ***", "*** КОПИЯ ***", "*** COPY ***", "Printed on a reprinted guest check"},
    {"takeawayLineTag", Label, "Olib ketish", "С собой", "To go", "A dish of a table order taken away"},
    {"approvalHouseTag", Status, "NASIYA — TASDIQSIZ", "В ДОЛГ — НЕ ПОДТВЕРЖДЕНО", "ON ACCOUNT — UNAPPROVED"},

    // Tenders.
    {"cash", Domain, "Naqd", "Наличные", "Cash"},
    {"card", Domain, "Karta", "Карта", "Card"},
    {"payme", Domain, "Payme", "Payme", "Payme", "Brand name of a QR payment service"},
    {"qrPayment", Domain, "QR (Click/Payme)", "QR (Click/Payme)", "QR (Click/Payme)"},
    {"uzum", Domain, "Uzum", "Uzum", "Uzum", "Brand name of a QR payment service"},
    {"houseAccount", Domain, "Nasiya", "В долг", "House account"},
    {"giftCard", Domain, "Sovgʻa kartasi", "Подарочная карта", "Gift card"},

    // Z report.
    {"zReport", Label, "Z-hisobot", "Z-отчёт", "Z report"},
    {"zClosedLabel", Label, "Yopildi", "Закрыт", "Closed"},
    {"zClosedBy", Label, "Yopgan", "Закрыл", "Closed by"},
    {"zCashSection", Label, "Naqd pul", "Наличные", "Cash"},
    {"openingCash", Label, "Boshlangʻich naqd", "Наличные на начало", "Opening cash"},
    {"cashSales", Label, "Naqd sotuv", "Продажи за наличные", "Cash sales"},
    {"paidIn", Label, "Kirim", "Внесение", "Paid in"},
    {"cashPaidOut", Label, "Kassadan chiqim", "Выплаты из кассы", "Paid out"},
    {"cashPickup", Label, "Inkassatsiya", "Инкассация", "Cash pickup"},
    {"purAdvZRow", Label, "Bozorchiga berilgan", "Выдано закупщику", "Purchaser advances"},
    {"dailyPayouts", Label, "Kunlik toʻlovlar", "Ежедневные выплаты", "Daily payouts"},
    {"expectedCash", Label, "Kutilgan naqd", "Ожидаемые наличные", "Expected cash"},
    {"countedCash", Label, "Sanaldi", "Пересчитано", "Counted"},
    {"cashDifference", Label, "Farq", "Разница", "Difference"},
    {"floatKeptShort", Label, "Qoldirildi", "Оставлено", "Kept"},
    {"floatHandedShort", Label, "Topshirildi", "Сдано", "Handed over"},
    {"zUnassignedCash", Label, "Kassasiz naqd", "Наличные вне кассы", "Unassigned cash"},
    {"zTendersTitle", Label, "Toʻlov turlari", "Виды оплаты", "Payment types"},
    {"zRefunds", Label, "Qaytarishlar", "Возвраты", "Refunds"},
    {"zRefundsTotal", Label, "Jami qaytarilgan", "Всего возвращено", "Total refunded"},
    {"zRefundsOther", Label, "Boshqa", "Прочее", "Other"},
    {"zRefundsNote", Label, "(yuqoridagidan ayirilgan)", "(уже вычтено выше)", "(already deducted above)"},
    {"zSalesSection", Label, "Savdo", "Продажи", "Sales"},
    {"zChecksClosed", Label, "Yopilgan cheklar", "Закрыто чеков", "Checks closed"},
    {"zNetSales", Label, "Sof savdo", "Чистые продажи", "Net sales"},
    {"zTaxTotal", Label, "QQS", "НДС", "VAT"},
    {"zTipsTotal", Label, "Xizmat haqi / choy puli", "Сервисный сбор / чаевые", "Service charge / tips"},
    {"zVoidsAfterSend", Label, "Yuborilgach bekor", "Отмены после отправки", "Voids after sending"},
    {"zFiscalLine", Label, "Fiskal: {done}/{total}", "Фискальные: {done}/{total}", "Fiscal: {done}/{total}",
     "Checks with a fiscal number / checks closed"},
    {"zFiscalMissing", Label, "Fiskal raqamsiz: {n}", "Без фискального номера: {n}", "No fiscal number: {n}"},
    {"zTerminalTitle", Label, "Terminal hisoboti", "Отчёт терминала", "Terminal report",
     "The card and QR payment terminal's own report"},
    {"terminalErp", Label, "ERP", "ERP", "ERP", "The amount the system expects"},
    {"terminalReported", Label, "Hisobot", "Отчёт", "Reported", "The amount on the terminal's report"},

    // Kitchen, cancellation and pass tickets.
    {"takeaway", Label, "Olib ketish", "С собой", "Takeaway", "An order without a table"},
    {"station", Place, "Boʻlim", "Цех", "Station", "A kitchen preparation station"},
    {"order", Label, "Buyurtma", "Заказ", "Order"},
    {"orderNo", Label, "№{n}", "№{n}", "№{n}"},
    {"course", Label, "{n}-kurs", "Подача {n}", "Course {n}"},
    {"kdsDownPrint", Status, "Oshxona ekrani ishlamayapti", "Кухонный экран не работает",
     "Kitchen screen is down", "Printed on a ticket because the kitchen screen could not be reached"},
    {"reprint", Status, "TAKROR", "ПОВТОР", "REPRINT"},
    {"allergy", Label, "Allergiya", "Аллергия", "Allergy"},
    {"seatNo", Label, "{n}-oʻrin", "Место {n}", "Seat {n}"},
    {"voidTicketTitle", Status, "OTMEN", "ОТМЕНА", "CANCELED"},
    {"voidTicketOrder", Status, "BUTUN BUYURTMA", "ВЕСЬ ЗАКАЗ", "WHOLE ORDER"},
    {"voidTicketBy", Label, "Kim", "Кто", "By", "Who canceled the dishes"},
    {"reason", Label, "Sabab", "Причина", "Reason"},
    {"reasonQualityIssue", Domain, "Sifat muammosi", "Проблема с качеством", "Quality issue"},
    {"reasonEnteredByMistake", Domain, "Xato kiritilgan", "Введено по ошибке", "Entered by mistake"},
    {"reasonTookTooLong", Domain, "Juda uzoq kutildi", "Слишком долгое ожидание", "Took too long"},
    {"reasonGuestChanged", Domain, "Mehmon fikrini oʻzgartirdi", "Гость передумал", "Guest changed their mind"},

    // Screens.
    {"hours", Label, plural("", "", "", "{n}\u00A0soat"),
     plural("{n}\u00A0час", "{n}\u00A0часа", "{n}\u00A0часов", "{n}\u00A0часа"),
     plural("{n}\u00A0hour", "", "", "{n}\u00A0hours"), "{n} may be fractional: 7,5"},
    {"receiptFailed", Message, "Chek chop etilmadi", "Чек не напечатан", "The receipt was not printed"},
    {"cardErrTimeout", Message, "Karta vaqtida tutib turilmadi — qayta urinib koʻring",
     "Карту не поднесли вовремя — попробуйте ещё раз", "The card was not held in time — try again"},
};

}  // namespace

std::span<const Term> glossary() { return TERMS; }

}  // namespace kavrol
