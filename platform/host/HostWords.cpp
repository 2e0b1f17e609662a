#include "platform/host/HostWords.h"

#include <cstring>
#include <strings.h>

#include "platform/host/DnHost.h"

namespace {

struct HostWord {
    const char* english;
    const char* chinese;
};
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
};

bool chinese() {
    return DnHost::isRunning() && strcasecmp(DnHost::options().locale.c_str(), "zh-CN") == 0;
}

} // namespace

namespace DnHost {

std::string word(const char* english) {
    if (chinese())
        for (const HostWord& row : kHostWords)
            if (std::strcmp(row.english, english) == 0)
                return row.chinese;
    return english;
}

std::string word(const char* english, const std::string& value) {
    std::string text = word(english);
    const size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

} // namespace DnHost
