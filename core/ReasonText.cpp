// One table of the reasons teachers meet, each with its Chinese text. A reason is matched by
// its English text with placeholders: %d a number, %s any text (kept as it is), %w a phrase of
// the table put into another. The Chinese text takes the values by number (%1, %2, ...).
#include "core/ReasonText.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace {

enum class ReasonKind {
    Message, // a whole reason, after the file (and line, section) it names
    Where,   // what a message is about: "line 12", "section ENTITIES"
    Phrase,  // a phrase put into a message by %w
    Errno,   // the system's text for an error number
};

// One line of the table. The error number is used only by the Errno rows; the others carry 0 there
// and are found by their English text.
struct ReasonRow {
    ReasonKind kind;
    const char* english; // null for an error number: its text is the system's
    const char* chinese;
    int error;
};

// Rows are tried from top to bottom and the first that fits wins, so a broad pattern must stand
// below a narrower one that fits the same text. A row must cover the whole text: "not a regular
// file (a folder)" does not fit the row without brackets, but the %w row takes it and gives
// 不是普通文件（是文件夹）. The numbers in the Chinese text count the English placeholders from the left,
// starting at 1.
constexpr ReasonRow kReasons[] = {
    // The drawing reader: what the file is.
    {ReasonKind::Message, "not a DXF drawing", "不是 DXF 图纸", 0},
    {ReasonKind::Message, "this is a DWG drawing; only DXF drawings can be read",
     "这是 DWG 图纸，只能读取 DXF 图纸", 0},
    {ReasonKind::Message, "DWG drawings cannot be read; save the drawing as DXF",
     "不能读取 DWG 图纸，请将图纸另存为 DXF", 0},
    {ReasonKind::Message, "a damaged binary DXF drawing (its first line is not as it should be)",
     "二进制 DXF 图纸已损坏（首行不正确）", 0},
    {ReasonKind::Message,
     "its lines end with CR alone; DXF lines end with LF or CR LF (save it again, or convert "
     "its line ends)",
     "行尾只有 CR，DXF 的行尾应为 LF 或 CR LF（请重新保存，或转换行尾）", 0},
    {ReasonKind::Message, "the drawing is too large to read (%d bytes)",
     "图纸太大，无法读取（%1 字节）", 0},
    {ReasonKind::Message, "the file is too large to read (%d bytes; at most %d)",
     "文件太大，无法读取（%1 字节，最多 %2 字节）", 0},
    {ReasonKind::Message, "not enough memory to read the drawing", "内存不足，无法读取图纸", 0},
    {ReasonKind::Message, "not enough memory to read the file (%d bytes)",
     "内存不足，无法读取文件（%1 字节）", 0},
    {ReasonKind::Message, "the file could not be read completely", "文件未能完整读取", 0},
    {ReasonKind::Message, "the drawing cannot be replaced while objects of it are open",
     "图纸中还有打开的对象，不能重新读取", 0},
    {ReasonKind::Message, "no file name given", "未给出文件名", 0},
    {ReasonKind::Message, "not a regular file", "不是普通文件", 0},
    {ReasonKind::Message, "not a regular file (%w)", "不是普通文件（%1）", 0},
    {ReasonKind::Message, "a symbolic link", "是符号链接", 0},
    // The drawing reader: where the drawing is damaged.
    {ReasonKind::Message, "%w was expected, found group code %d \"%s\"",
     "此处应为%1，却是组码 %2 \"%3\"", 0},
    {ReasonKind::Message, "a group code was expected, found \"%s\"", "此处应为组码，却是 \"%1\"",
     0},
    {ReasonKind::Message, "group code out of range", "组码超出范围", 0},
    {ReasonKind::Message, "the file ends after a group code", "文件在组码之后就结束了", 0},
    {ReasonKind::Message, "the file ends inside a value", "文件在一个值的中间结束", 0},
    {ReasonKind::Message, "the file ends inside a text", "文件在一段文字的中间结束", 0},
    {ReasonKind::Message, "the file ends inside a binary chunk", "文件在一段二进制数据的中间结束",
     0},
    {ReasonKind::Message, "too many tags in one object", "一个对象中的组太多", 0},
    {ReasonKind::Message, "the file ends inside an object", "文件在一个对象的中间结束", 0},
    {ReasonKind::Message, "a section name was expected", "此处应为段名", 0},
    {ReasonKind::Message, "ENDSEC was expected for section %s", "段 %1 缺少 ENDSEC", 0},
    {ReasonKind::Message, "no section found", "没有找到任何段", 0},
    {ReasonKind::Message, "the drawing's handles leave no room for new objects (handle seed %s)",
     "图纸的句柄已用尽，不能再添加对象（句柄种子 %1）", 0},
    {ReasonKind::Message, "the file ends inside the header", "文件在标题段中间结束", 0},
    {ReasonKind::Message, "too many tags in section %s", "段 %1 中的组太多", 0},
    {ReasonKind::Message, "the file ends inside section %s", "文件在段 %1 中间结束", 0},
    {ReasonKind::Message, "the file ends inside table %s", "文件在表 %1 中间结束", 0},
    {ReasonKind::Message, "ENDTAB was expected for table %s", "表 %1 缺少 ENDTAB", 0},
    {ReasonKind::Message, "the file ends inside the tables", "文件在表段中间结束", 0},
    {ReasonKind::Message, "an object of kind %s could not be made", "不能创建类型为 %1 的对象", 0},
    {ReasonKind::Message, "the file ends inside a list of entities", "文件在实体列表中间结束", 0},
    {ReasonKind::Message, "a block without a name", "块没有名字", 0},
    {ReasonKind::Message, "ENDBLK was expected for block %s", "块 %1 缺少 ENDBLK", 0},
    {ReasonKind::Message, "the file ends inside the blocks", "文件在块段中间结束", 0},
    {ReasonKind::Message, "the file ends inside the objects", "文件在对象段中间结束", 0},
    // Reading a paper or a sample.
    {ReasonKind::Message,
     "the drawing is too large for the memory free now (%d MiB; scoring it needs up to %d MiB, "
     "and %d MiB are free)",
     "图纸太大，当前可用内存不够（图纸 %1 MiB，评分最多需要 %2 MiB 内存，当前可用 %3 MiB）", 0},
    {ReasonKind::Message, "the current drawing is busy", "当前图纸正忙", 0},
    {ReasonKind::Message, "not enough memory to grade the paper", "内存不足，未能评分", 0},
    {ReasonKind::Message, "grading stopped on an unexpected error (%s)",
     "评分时发生意外错误（%1），未能评分", 0},
    {ReasonKind::Message, "the current drawing could not be unlocked", "当前图纸无法解锁", 0},
    {ReasonKind::Where, "line %d", "第 %1 行", 0},
    {ReasonKind::Where, "tag %d", "第 %1 个组", 0},
    {ReasonKind::Where, "section %s", "段 %1", 0},
    {ReasonKind::Where, "between sections", "段与段之间", 0},
    {ReasonKind::Phrase, "a section (group code 0)", "段（组码 0）", 0},
    {ReasonKind::Phrase, "a section", "段", 0},
    {ReasonKind::Phrase, "a table (group code 0)", "表（组码 0）", 0},
    {ReasonKind::Phrase, "a table", "表", 0},
    {ReasonKind::Phrase, "an entity (group code 0)", "实体（组码 0）", 0},
    {ReasonKind::Phrase, "a block (group code 0)", "块（组码 0）", 0},
    {ReasonKind::Phrase, "a block", "块", 0},
    {ReasonKind::Phrase, "an object (group code 0)", "对象（组码 0）", 0},
    {ReasonKind::Phrase, "a folder", "是文件夹", 0},
    {ReasonKind::Phrase, "a named pipe", "是命名管道", 0},
    {ReasonKind::Phrase, "a socket", "是套接字", 0},
    {ReasonKind::Phrase, "a device", "是设备", 0},
    {ReasonKind::Phrase, "a symbolic link", "是符号链接", 0},
    {ReasonKind::Phrase, "not a file", "未知类型", 0},
    // The system.
    {ReasonKind::Errno, nullptr, "文件或文件夹不存在", ENOENT},
    {ReasonKind::Errno, nullptr, "没有访问权限", EACCES},
    {ReasonKind::Errno, nullptr, "不允许此操作", EPERM},
    {ReasonKind::Errno, nullptr, "是文件夹", EISDIR},
    {ReasonKind::Errno, nullptr, "路径中有一项不是文件夹", ENOTDIR},
    {ReasonKind::Errno, nullptr, "文件夹不是空的", ENOTEMPTY},
    {ReasonKind::Errno, nullptr, "磁盘空间不足", ENOSPC},
    {ReasonKind::Errno, nullptr, "超出磁盘配额", EDQUOT},
    {ReasonKind::Errno, nullptr, "文件系统是只读的", EROFS},
    {ReasonKind::Errno, nullptr, "文件太大", EFBIG},
    {ReasonKind::Errno, nullptr, "文件名太长", ENAMETOOLONG},
    {ReasonKind::Errno, nullptr, "符号链接的层数太多", ELOOP},
    {ReasonKind::Errno, nullptr, "打开的文件太多", EMFILE},
    {ReasonKind::Errno, nullptr, "系统中打开的文件太多", ENFILE},
    {ReasonKind::Errno, nullptr, "输入输出错误", EIO},
    {ReasonKind::Errno, nullptr, "内存不足", ENOMEM},
    {ReasonKind::Errno, nullptr, "设备或资源正忙", EBUSY},
    {ReasonKind::Errno, nullptr, "文件正在被使用", ETXTBSY},
    {ReasonKind::Errno, nullptr, "文件已存在", EEXIST},
    {ReasonKind::Errno, nullptr, "不能跨文件系统移动", EXDEV},
    {ReasonKind::Errno, nullptr, "参数无效", EINVAL},
    {ReasonKind::Errno, nullptr, "设备不存在或未连接", ENXIO},
    {ReasonKind::Errno, nullptr, "设备不存在", ENODEV},
    {ReasonKind::Errno, nullptr, "网络文件已失效", ESTALE},
    {ReasonKind::Errno, nullptr, "资源暂时不可用", EAGAIN},
    {ReasonKind::Errno, nullptr, "操作被中断", EINTR},
    {ReasonKind::Errno, nullptr, "连接超时", ETIMEDOUT},
    {ReasonKind::Errno, nullptr, "数值超出范围", EOVERFLOW},
};

// Declared early because Matches and Translated call each other: a %w is looked up as a phrase,
// and that lookup matches patterns again. The phrase rows contain no %w themselves, which ends the
// recursion; one that did could nest further.
std::optional<std::string> Translated(std::string_view text, ReasonKind kind);

// The pattern against the whole text; the values are those of its placeholders in order.
bool Matches(std::string_view pattern, std::string_view text, std::vector<std::string>& values) {
    // The pattern is used up, so the match holds only if the text is too. This is what makes a row
    // cover the whole text and not just its start.
    if (pattern.empty())
        return text.empty();
    // A '%' with a character after it is taken as a placeholder, so a pattern cannot contain a
    // literal percent sign there. A letter other than d or w behaves like s.
    if (pattern.size() >= 2 && pattern[0] == '%') {
        const char placeholder = pattern[1];
        const std::string_view rest = pattern.substr(2);
        size_t most = text.size();
        if (placeholder == 'd') {
            // Finds the longest run that can be a number: an optional minus, then digits. For "12
            // bytes" most becomes 2, so the loop below never tries a value reaching into " bytes".
            size_t n = !text.empty() && text[0] == '-' ? 1 : 0;
            while (n < text.size() && text[n] >= '0' && text[n] <= '9')
                ++n;
            most = n;
        }
        // Tries the shortest value first and lengthens it until the rest of the pattern fits the
        // rest of the text. With the pattern end "%s" in quotes and the text "a"b", the value a
        // leaves more than the closing quote and fails; a"b leaves just that quote and is taken.
        // So quotes or separators inside a value do not cut it short.
        for (size_t n = 0; n <= most; ++n) {
            const std::string_view value = text.substr(0, n);
            std::string kept(value);
            // A number needs at least one digit; an empty value or a lone minus is passed over.
            if (placeholder == 'd' && (n == 0 || value == "-"))
                continue;
            // The piece must be a known phrase as a whole, and its Chinese text is stored in place
            // of the English one. For "a table was expected, ..." the tries a, "a t" and so on
            // fail until "a table" gives 表.
            if (placeholder == 'w') {
                const std::optional<std::string> phrase = Translated(value, ReasonKind::Phrase);
                if (!phrase)
                    continue;
                kept = *phrase;
            }
            values.push_back(kept);
            if (Matches(rest, text.substr(n), values))
                return true;
            // Takes back the value of a failed try, so values is as long as before when the next
            // length is tried or false is returned. Without it the later numbers %1, %2 would
            // point at the wrong values.
            values.pop_back();
        }
        return false;
    }
    // An ordinary character must agree byte for byte. Each step uses up some of the pattern, so
    // the recursion goes no deeper than the pattern is long, however long the text is.
    return !text.empty() && text[0] == pattern[0] &&
           Matches(pattern.substr(1), text.substr(1), values);
}

// Puts the values into the Chinese text: 第 %1 行 with the value 12 becomes 第 12 行. Values are
// copied without being scanned again, so a "%1" inside a file's own text stays as it is.
std::string Filled(const char* chinese, const std::vector<std::string>& values) {
    std::string out;
    for (const char* c = chinese; *c; ++c) {
        // Looking at c[1] is within bounds because a '%' at the end is followed by the terminating
        // zero. Only one digit is read, so a row can use at most nine values, and a number without
        // a value is copied literally.
        if (c[0] == '%' && c[1] >= '1' && c[1] <= '9' && size_t(c[1] - '1') < values.size()) {
            out += values[size_t(c[1] - '1')];
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}

// The text as one row of the kind.
std::optional<std::string> Translated(std::string_view text, ReasonKind kind) {
    for (const ReasonRow& row : kReasons) {
        // A message may also be the system's own error text, so a search for messages takes the
        // Errno rows as well. Searches for places and phrases do not.
        const bool asMessage = kind == ReasonKind::Message && row.kind == ReasonKind::Errno;
        if (row.kind != kind && !asMessage)
            continue;
        std::vector<std::string> values;
        // The system's wording is asked for at run time instead of being stored, since it differs
        // between systems and locales.
        const std::string_view english = row.english ? row.english : std::strerror(row.error);
        // The system's text is compared as it stands and not as a pattern, so a '%' in it would
        // have no special meaning.
        if (row.english ? Matches(english, text, values) : english == text)
            return Filled(row.chinese, values);
    }
    return std::nullopt;
}

// "<file>: line 12: section ENTITIES: <message>": the first known message from the left; each
// part before it is said in Chinese when it is a known place, else kept (the file's name).
std::optional<std::string> Reason(std::string_view text) {
    for (size_t start = 0;;) {
        if (std::optional<std::string> message =
                Translated(text.substr(start), ReasonKind::Message)) {
            std::string out;
            for (size_t from = 0; from < start;) {
                // This find cannot fail: start was reached by stepping over the same separators,
                // so from lands exactly on start and the loop ends there.
                const size_t at = text.find(": ", from);
                const std::string_view part = text.substr(from, at - from);
                const std::optional<std::string> where = Translated(part, ReasonKind::Where);
                out += (where ? *where : std::string(part)) + ": ";
                from = at + 2;
            }
            return out + *message;
        }
        const size_t at = text.find(": ", start);
        // No separator is left, so no tail of the text is a known message. The caller then shows
        // the reason untranslated.
        if (at == std::string_view::npos)
            return std::nullopt;
        start = at + 2;
    }
}

} // namespace

HrString ReasonText(const std::string& reason) {
    const std::optional<std::string> chinese = Reason(reason);
    return HrString((chinese ? *chinese : reason).c_str());
}

HrString ReasonText(const HrString& reason) {
    // The byte length is passed along, so the copy does not depend on a terminating zero.
    return ReasonText(std::string(reason.text(), size_t(reason.byteLength())));
}

// Looks the row up by number, so it does not depend on the system's wording as the text search
// does. ENOENT gives 文件或文件夹不存在; a number without a row falls back to the system's own text.
HrString ErrnoText(int error) {
    for (const ReasonRow& row : kReasons)
        if (row.kind == ReasonKind::Errno && row.error == error)
            return HrString(row.chinese);
    return HrString(std::strerror(error));
}
