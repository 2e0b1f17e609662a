/*
 * Gives the host's fixed texts in the interface's language, with the English text itself as the
 * lookup key. A lookup asks the host for its locale, scans the table for an exact match and
 * otherwise hands back the English text. The forms that take values translate first and fill the
 * numbered places afterwards, so a translation is free to put them in another order. Nothing is
 * cached: each lookup reads the locale again and returns a string of its own.
 */
#include "platform/host/HostWords.h"

#include <cstring>
#include <strings.h>

#include "platform/host/DnHost.h"

namespace {

// Both members point at string literals, so a row owns no memory and the table can be built at
// compile time.
struct HostWord {
    const char* english;
    const char* chinese;
};
// Keys are compared byte for byte, so the "&" marks, the blank that ends "Command: " and the "%1"
// places all belong to the key. A text changed where it is asked for but not here shows up in
// English, with no error. A new translation must keep the same place numbers as its key.
constexpr HostWord kHostWords[] = {
    // the window's own menus
    {"&File", "文件(&F)"},
    {"&Open...", "打开(&O)..."},
    {"Save &As...", "另存为(&A)..."},
    {"&Close", "关闭(&C)"},
    {"&View", "视图(&V)"},
    {"Zoom &Extents", "范围缩放(&E)"},
    {"Zoom &Window", "窗口缩放(&W)"},
    // the command line
    {"Command: ", "命令: "},
    {"Select objects: ", "选择对象: "},
    {"Specify first corner: ", "指定第一个角点: "},
    {"Specify opposite corner: ", "指定对角点: "},
    {"Specify corner of window or [Extents/Window]: ", "指定窗口的角点，或者 [范围(E)/窗口(W)]: "},
    {"%1 found", "找到 %1 个"},
    {"*Invalid selection*", "*无效选择*"},
    {"Select object: ", "选择对象: "},
    {"No entity with the handle \"%1\" in model space.", "模型空间中没有句柄为“%1”的对象。"},
    {"Invalid point.", "点无效。"},
    {"Invalid input.", "输入无效。"},
    {"Invalid option keyword.", "选项关键字无效。"},
    {"*Cancel*", "*取消*"},
    // file dialogs
    {"Drawings (*.dxf *.DXF)", "图形 (*.dxf *.DXF)"},
    {"All files (*)", "所有文件 (*)"},
    {"Select File", "选择文件"},
    {"Save Drawing As", "图形另存为"},
    // a plug-in of another build
    {"Plug-in of another build", "插件与平台不是同一构建"},
    {"The plug-in \"%1\" was not loaded: it is not of this host's build.",
     "没有加载插件“%1”：它与平台不是同一次构建的。"},
    {"Plug-in: %1", "插件的构建：%1"},
    {"Host: %1", "平台的构建：%1"},
    {"none (an earlier version)", "未标明（较早的版本）"},
    {"Use the plug-in that came with this host, in %1.",
     "请使用与平台一同安装的插件（在 %1 中）。"},
    // the command line's own lines and prompts
    {"Unknown command \"%1\".", "未知命令“%1”。"},
    {"Command \"%1\" refused: commands nested too deep.", "命令“%1”被拒绝：命令嵌套过深。"},
    {"Command \"%1\" failed with an exception.", "命令“%1”因异常而失败。"},
    {"No drawing is open.", "没有打开的图形。"},
    {"Enter name of drawing to open: ", "输入要打开的图形文件名: "},
    {"Enter file name to save as: ", "输入另存为的文件名: "},
    {"Enter file name: ", "输入文件名: "},
    {"Cannot save \"%1\": drawings are saved as DXF files (*.dxf).",
     "无法保存“%1”：图形只能保存为 DXF 文件（*.dxf）。"},
    {"Cannot save \"%1\": %2", "无法保存“%1”：%2。原来的文件没有改动。"},
    {"Saved \"%1\".", "已保存“%1”。"},
    {"Cannot open the drawing \"%1\": %2", "无法打开图形“%1”：%2。"},
    {"The window has no area.", "窗口的面积为零。"},
    {"Enter plug-in file name: ", "输入插件文件名: "},
    {"No plug-in file given.", "没有给出插件文件。"},
    {"The plug-in \"%1\" is already loaded.", "插件“%1”已经加载。"},
    {"The plug-in \"%1\" does not exist.", "插件“%1”不存在。"},
    {"Cannot load the plug-in \"%1\": %2", "无法加载插件“%1”：%2"},
    {"\"%1\" is not a plug-in: it exports no dnrxEntryPoint.", "“%1”不是插件：它没有入口函数。"},
    {"The plug-in \"%1\" was built for another interface version.",
     "插件“%1”是为另一版本的平台接口构建的。"},
    {"The plug-in \"%1\" refused to load.", "插件“%1”拒绝加载。"},
    {"The plug-in \"%1\" cannot be read.", "无法读取插件“%1”。"},
    {"\"%1\" is not a plug-in module.", "“%1”不是插件模块。"},
    {"The plug-in \"%1\" is incomplete or damaged and was not loaded: "
     "install the program's whole folder again.",
     "插件“%1”不完整或已损坏，没有加载。\n请重新安装评分软件的整个文件夹。"},
    {"Plug-in not loaded", "插件没有加载"},
    // the loader's reasons
    {"the library \"%1\" it needs was not found", "找不到它需要的库“%1”"},
    {"it needs \"%1\", which this host does not have", "它需要的“%1”在平台中没有"},
    {"the file is too short", "文件不完整"},
    {"it is not a loadable module", "它不是可加载的模块"},
    {"it was built for another kind of system", "它是为另一种系统构建的"},
    {"the system cannot load it (%1)", "系统无法加载它（%1）"},
    {"Plug-in \"%1\" loaded.", "已加载插件“%1”。"},
    // why a drawing could not be saved or opened
    {"eWriteFailed", "写入文件失败"},
    {"eInvalidInput", "文件名无效"},
    {"eDwgNotSupported", "只支持 DXF 文件"},
    {"eFileNotFound", "文件不存在"},
    {"eFileAccessErr", "无法读取该文件"},
    {"eNotDxfFile", "它不是 DXF 文件"},
    {"eBadDxfFile", "DXF 文件已损坏"},
    {"eInputTooLarge", "文件太大"},
    {"eUnsupportedCodePage", "不支持该文件的代码页"},
    // the lines that say which modal was shown and how it was answered
    {"Message \"%1\": %2 -> %3", "提示框“%1”：%2 -> %3"},
    {"Dialog \"%1\"", "对话框“%1”"},
    {"Dialog \"%1\": %2", "对话框“%1”：%2"},
    {"   -> result %1", "   -> 结果 %1"},
    {"   -> cancelled (no answer)", "   -> 已取消（没有回答）"},
    {"   -> cancelled (no answer left)", "   -> 已取消（回答已用完）"},
    {"File dialog \"%1\" in \"%2\" -> %3", "文件对话框“%1”（位置“%2”） -> %3"},
    {"Save dialog \"%1\" in \"%2\" -> %3", "保存对话框“%1”（位置“%2”） -> %3"},
    {"Folder browser \"%1\" -> %2", "选择文件夹“%1” -> %2"},
    {"Colour dialog \"%1\" -> %2", "选择颜色“%1” -> %2"},
    {"Popup menu -> %1", "弹出菜单 -> %1"},
    {"nothing", "未选择"},
    {"OK", "确定"},
    {"Cancel", "取消"},
    {"Yes", "是"},
    {"No", "否"},
    {"Abort", "中止"},
    {"Retry", "重试"},
    {"Ignore", "忽略"},
    // the file dialogs' list: the kinds of its entries
    {"Folder", "文件夹"},
    {"%1 File", "%1 文件"},
    {"File", "文件"},
};

// The running check comes first, so the options are not read while the host is down. Case is
// ignored: "zh-cn" matches too, while "zh-TW" and "zh_CN" get the English texts.
bool chinese() {
    return DnHost::isRunning() && strcasecmp(DnHost::options().locale.c_str(), "zh-CN") == 0;
}

} // namespace

namespace DnHost {

// The argument must be a real zero-terminated text, since null can neither be compared nor made
// into a string.
std::string word(const char* english) {
    if (chinese())
        for (const HostWord& row : kHostWords)
            if (std::strcmp(row.english, english) == 0)
                return row.chinese;
    // Reached for the other locales and also for a text that has no row, so a missing translation
    // still shows something readable.
    return english;
}

std::string word(const char* english, const std::string& value) {
    // The braces select the initializer_list overload; passing the bare value would make this
    // function call itself.
    return word(english, {value});
}

std::string word(const char* english, std::initializer_list<std::string> values) {
    // Only the text is looked up. The values go in as they are given, so a value that needs
    // translating must be translated by the caller.
    return fill(word(english), values);
}

// With one value "3", "%1 found" becomes "3 found". Values are appended to the output and the scan
// goes on in the text, which is why places inside a value are never expanded.
std::string fill(std::string_view text, std::initializer_list<std::string> values) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Zero means that no place starts here: a "%" at the very end, "%%" and "%0" all give it.
        // Only one digit is read, so "%10" is place 1 followed by a "0".
        const size_t n = i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9'
                             ? size_t(text[i + 1] - '0')
                             : 0;
        // A place without a value stays visible: with two values, "%3" is copied as it stands.
        if (text[i] == '%' && n >= 1 && n <= values.size()) {
            out += values.begin()[n - 1];
            // Steps over the digit; the loop's own step passes the "%".
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace DnHost
