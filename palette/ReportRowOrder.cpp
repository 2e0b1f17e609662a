#include "palette/ReportRowOrder.h"

#include <QDateTime>
#include <QLocale>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// The whole text as an unsigned 32-bit hexadecimal number, read as the C library's
// strtoul reads it on a 32-bit long: leading blanks, a sign, an optional "0x";
// values beyond 32 bits give the largest one.
bool ReadHex(const QByteArray& text, uint32_t* value) {
    const char* p = text.constData();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // strtoull would take a second sign or more blanks; the C library's one pass does not.
    if (!std::isxdigit(static_cast<unsigned char>(*p)))
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long magnitude = std::strtoull(p, &end, 16);
    if (end == p || *end != '\0')
        return false;
    if (errno == ERANGE || magnitude > 0xFFFFFFFFull)
        *value = 0xFFFFFFFFu;
    else
        *value = negative ? static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude))
                          : static_cast<uint32_t>(magnitude);
    return true;
}

// A decimal number that ends with the text or with one "%". Always read in the C
// locale, so a user locale with a decimal comma does not change the order.
bool ReadDecimal(const QByteArray& text, double* value) {
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const char* p = text.constData();
    char* end = nullptr;
    *value = cLocale ? strtod_l(p, &end, cLocale) : std::strtod(p, &end);
    if (end == p)
        return false;
    return *end == '\0' || (end[0] == '%' && end[1] == '\0');
}

bool ReadDate(const QString& text, QDateTime* value) {
    const QLocale locale = QLocale::system();
    for (QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        QDateTime both = locale.toDateTime(text, type);
        if (both.isValid()) {
            *value = both;
            return true;
        }
        QDate date = locale.toDate(text, type);
        if (date.isValid()) {
            *value = QDateTime(date, QTime(0, 0));
            return true;
        }
        QTime time = locale.toTime(text, type);
        if (time.isValid()) {
            // A time alone is a time on the base day of the system's date values.
            *value = QDateTime(QDate(1899, 12, 30), time);
            return true;
        }
    }
    return false;
}

template <typename T> int Order(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int CompareReportTexts(const QString& a, const QString& b) {
    const QByteArray left = a.toUtf8();
    const QByteArray right = b.toUtf8();
    if (!left.isEmpty() && !right.isEmpty()) {
        uint32_t hexA = 0, hexB = 0;
        if (ReadHex(left, &hexA) && ReadHex(right, &hexB))
            return Order(hexA, hexB);
        double decA = 0, decB = 0;
        if (ReadDecimal(left, &decA) && ReadDecimal(right, &decB))
            return Order(decA, decB);
    }
    QDateTime dateA, dateB;
    if (ReadDate(a, &dateA) && ReadDate(b, &dateB))
        return Order(dateA, dateB);
    int result = std::strcmp(left.constData(), right.constData());
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

void SortReportRows(std::vector<int>& rows, const std::function<QString(int)>& text,
                    bool ascending) {
    // Each pass partitions [low, high]; the smaller part recurses, the larger loops, so
    // the depth stays logarithmic. Every scan is bounded by the range, since the
    // comparison may call a text both before and after the pivot.
    std::function<void(int, int)> sortRange = [&](int low, int high) {
        while (low < high) {
            const QString pivot = text(rows[static_cast<size_t>(low + (high - low) / 2)]);
            auto before = [&](int row) {
                int order = CompareReportTexts(text(row), pivot);
                return ascending ? order < 0 : order > 0;
            };
            auto after = [&](int row) {
                int order = CompareReportTexts(text(row), pivot);
                return ascending ? order > 0 : order < 0;
            };
            int i = low, j = high;
            while (i <= j) {
                while (i < high && before(rows[static_cast<size_t>(i)]))
                    ++i;
                while (j > low && after(rows[static_cast<size_t>(j)]))
                    --j;
                if (i <= j) {
                    std::swap(rows[static_cast<size_t>(i)], rows[static_cast<size_t>(j)]);
                    ++i;
                    --j;
                }
            }
            if (j - low < high - i) {
                if (low < j)
                    sortRange(low, j);
                low = i;
            } else {
                if (i < high)
                    sortRange(i, high);
                high = j;
            }
        }
    };
    if (rows.size() > 1)
        sortRange(0, static_cast<int>(rows.size()) - 1);
}
