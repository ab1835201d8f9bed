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

// Packs four plural forms, in the order one, few, many, other, into a TermText. Rows below pass an
// empty string for each form they do not give, so uz supplies only other and en only one and
// other. In ru the other form repeats the few form, as in {n} часа, which also reads right for a
// fractional count such as 7,5.
constexpr TermText plural(std::string_view one, std::string_view few, std::string_view many,
                          std::string_view other) {
  return TermText(one, few, many, other);
}

// Each row holds the key, its TermKind, then the uz, ru and en texts in that order. A row may add
// a fifth string noting where or how the text is used. A text is either a plain string or a
// plural() set. Rows are grouped by where they appear: receipts and guest checks, tenders, the Z
// report, kitchen tickets, then screens. Brand names and language names carry the same text in all
// three languages.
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
    // Terminal shell: screens, top bar, connection, "More" dialog.
    {"routeFloor", Label, "Zal", "Зал", "Dining room"},
    {"routeShift", Label, "Kassa", "Касса", "Cash drawer"},
    {"routeXReport", Label, "X-hisobot", "X-отчёт", "X report"},
    {"routeRefund", Label, "Cheklar tarixi", "История чеков", "Check history"},
    {"routeBooking", Label, "Bron", "Бронь", "Reservation"},
    {"routeCount", Label, "Inventarizatsiya", "Инвентаризация", "Stocktake"},
    {"routeClock", Label, "Davomat", "Учёт времени", "Attendance"},
    {"routeCards", Label, "Kartani bogʻlash", "Привязать карту", "Link a card"},
    {"routeStaffMeal", Label, "Xodimlar ovqati", "Питание персонала", "Staff meals"},
    {"routeCash", Label, "Kassa harakatlari", "Движение денег", "Cash movements"},
    {"routeStopGroups", Label, "Stop guruhlar", "Стоп-группы", "Stop groups"},
    {"routeAdvance", Label, "Xaridorga pul berish", "Выдать деньги закупщику", "Give cash to the purchaser"},
    {"routeStaffCash", Label, "Xodim", "Сотрудник", "Employee"},
    {"routeExpense", Label, "Xarajatlar", "Расходы", "Expenses"},
    {"routeDayClose", Label, "Kunni yopish", "Закрыть день", "Close the day"},
    {"connOnline", Status, "Hub", "Хаб", "Hub", "The hub answers: everything works"},
    {"connNoInternet", Status, "Internet yoʻq", "Нет интернета", "No internet"},
    {"connNoHub", Status, "Faqat shu planshet", "Только этот планшет", "This tablet only"},
    {"connNoInternetStrip", Message, "Internet yoʻq — restoran ishlashda davom etadi",
     "Нет интернета — ресторан продолжает работать", "No internet — the restaurant keeps working"},
    {"connNoHubStrip", Message, "Hub bilan aloqa yoʻq — faqat shu planshet",
     "Хаб недоступен — работает только этот планшет", "Hub unreachable — this tablet only"},
    {"connNoInternetWorks", Message,
     "Ishlaydi: buyurtmalar, oshxona cheklari, cheklar va toʻlovlar (naqd, karta, QR), ishga kelishni belgilash.",
     "Работает: заказы, кухонные чеки, счета и оплаты (наличные, карта, QR), отметка прихода.",
     "Working: orders, kitchen tickets, checks and payments (cash, card, QR), clocking in."},
    {"connNoInternetNeeds", Message,
     "Internet kerak: smenani ochish va yopish, kassa harakatlari, qaytarishlar, bronlar, mehmonni qidirish, "
     "inventarizatsiya. Fiskal cheklar navbatga qoʻyiladi.",
     "Нужен интернет: открытие и закрытие смены, движение денег, возвраты, брони, поиск гостя, инвентаризация. "
     "Фискальные чеки ставятся в очередь.",
     "Needs the internet: opening and closing a shift, cash movements, refunds, bookings, guest lookup, stock counts. "
     "Fiscal receipts are queued."},
    {"connNoHubWorks", Message, "Buyurtmalar va naqd toʻlovlar shu yerda saqlanadi va hub qaytganda yuboriladi.",
     "Заказы и оплаты наличными сохраняются здесь и отправятся, когда хаб вернётся.",
     "Orders and cash payments are saved here and sent when the hub is back."},
    {"connNoHubHidden", Message, "Boshqa kassalarning stollari koʻrinmaydi. Oshxona cheklari USB printerda chiqadi.",
     "Столы других касс скрыты. Кухонные чеки печатаются на USB-принтере.",
     "Other registers’ tables are hidden. Kitchen tickets print on the USB printer."},
    {"details", Action, "Batafsil", "Подробнее", "Details"},
    {"back", Action, "Orqaga", "Назад", "Back"},
    {"more", Action, "Yana", "Ещё", "More"},
    {"signOut", Action, "Chiqish", "Выйти", "Sign out"},
    {"lock", Action, "Qulflash", "Заблокировать", "Lock"},
    {"close", Action, "Yopish", "Закрыть", "Close"},
    {"language", Label, "Til", "Язык", "Language"},
    {"langUz", Label, "Oʻzbekcha", "Oʻzbekcha", "Oʻzbekcha", "The language's own name, the same everywhere"},
    {"langRu", Label, "Русский", "Русский", "Русский", "The language's own name, the same everywhere"},
    {"langEn", Label, "English", "English", "English", "The language's own name, the same everywhere"},
    {"theme", Label, "Mavzu", "Тема", "Theme"},
    {"themeAuto", Label, "Avto", "Авто", "Auto"},
    {"themeLight", Label, "Yorugʻ", "Светлая", "Light"},
    {"themeDark", Label, "Qorongʻi", "Тёмная", "Dark"},
    {"screenSize", Label, "Ekran oʻlchami", "Размер экрана", "Screen size"},
    {"readyAlertsOn", Action, "Tayyor xabarlari: yoqilgan", "Оповещения о готовности: вкл.", "Ready alerts: on"},
    {"readyAlertsOff", Action, "Tayyor xabarlari: oʻchirilgan", "Оповещения о готовности: выкл.", "Ready alerts: off"},
    {"needsConnection", Message, "Internet yoʻq — bu amal uchun aloqa kerak; oflaynda faqat toʻlov qabul qilish mumkin",
     "Нет интернета — для этого нужна связь; офлайн можно только принимать оплату",
     "No internet — this action needs a connection; offline you can only take payments"},
    {"enterPin", Label, "PIN kodingizni kiriting", "Введите свой PIN-код", "Enter your PIN"},
    {"ownCode", Message, "Har bir xodimning oʻz kodi bor", "У каждого сотрудника свой код",
     "Every staff member has their own code"},
    {"wrongPin", Message, "PIN notoʻgʻri", "Неверный PIN", "Wrong PIN"},
    {"terminalCode", Label, "Terminal {code}", "Терминал {code}", "Terminal {code}"},
    {"free", Status, "Boʻsh", "Свободен", "Free", "A table without an order"},
    {"occupied", Status, "Band", "Занят", "Occupied", "A table with an open order"},
    {"guestCount", Label, plural("", "", "", "{n}\u00A0mehmon"),
     plural("{n}\u00A0гость", "{n}\u00A0гостя", "{n}\u00A0гостей", "{n}\u00A0гостя"),
     plural("{n}\u00A0guest", "", "", "{n}\u00A0guests")},
    {"seatCount", Label, plural("", "", "", "{n}\u00A0oʻrin"),
     plural("{n}\u00A0место", "{n}\u00A0места", "{n}\u00A0мест", "{n}\u00A0места"),
     plural("{n}\u00A0seat", "", "", "{n}\u00A0seats")},
};

}  // namespace

// Returns a view over the whole table in its written order. TERMS has static storage, so the span
// stays valid for the life of the program and every caller sees the same rows.
std::span<const Term> glossary() { return TERMS; }

}  // namespace kavrol
