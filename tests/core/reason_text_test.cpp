// The reasons a teacher reads come in Chinese: each is the drawing reader's own reason for a
// real file it refused, so a reason the reader words differently shows here.
#include "core/ReasonText.h"

#include "../ScratchFolder.h"
#include "platform/db/DnDb.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Str(const HrString& s) {
    return std::string(s.text(), size_t(s.byteLength()));
}

// The reader's reason for the file, and that reason as a teacher reads it.
std::string ReaderReason(const fs::path& path) {
    DnDbDatabase db(false, false);
    EXPECT_NE(db.readDxfFile(path.c_str()), Dn::eOk) << path;
    return db.lastError();
}

TEST(ReasonText, TheReadersReasonsAreSaidInChineseWithTheFileKept) {
    ScratchFolder scratch("orv_reasons");
    // A folder whose name holds ": " as a reason does: the file stays whole.
    const fs::path dir = fs::path(scratch.path) / "期中: 一班";
    fs::create_directories(dir / "folder.dxf");
    struct Case {
        const char* name;
        const char* content; // null: no file is written
        const char* chinese; // after "<file>: "
    };
    const Case kCases[] = {
        {"notes.dxf", "just some text\n", "不是 DXF 图纸"},
        {"plan.dwg", "AC1032 whatever", "不能读取 DWG 图纸，请将图纸另存为 DXF"},
        {"renamed.dxf", "AC1032 whatever", "这是 DWG 图纸，只能读取 DXF 图纸"},
        {"mac.dxf", "0\rSECTION\r2\rHEADER\r0\rENDSEC\r0\rEOF\r",
         "行尾只有 CR，DXF 的行尾应为 LF 或 CR LF（请重新保存，或转换行尾）"},
        {"folder.dxf", nullptr, "不是普通文件（是文件夹）"},
        {"gone.dxf", nullptr, "文件或文件夹不存在"},
        {"cut.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n", "第 7 行: 文件在组码之后就结束了"},
        {"stray.dxf", "0\nSECTION\n2\nENTITIES\n8\nwall\n0\nENDSEC\n0\nEOF\n",
         "第 5 行: 段 ENTITIES: 此处应为实体（组码 0），却是组码 8 \"wall\""},
        {"open.dxf", "0\nSECTION\n2\nENTITIES\n0\nEOF\n", "第 6 行: 文件在一个对象的中间结束"},
        {"word.dxf", "0\nSECTION\n2\nHEADER\nnine\n$ACADVER\n0\nENDSEC\n0\nEOF\n",
         "第 5 行: 此处应为组码，却是 \"nine\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        if (c.content)
            std::ofstream(file, std::ios::binary) << c.content;
        const std::string reason = ReaderReason(file);
        EXPECT_EQ(Str(ReasonText(reason)), file.string() + ": " + c.chinese) << reason;
    }
}

TEST(ReasonText, SystemTextsAndUnknownReasons) {
    const struct {
        std::string english;
        const char* shown;
    } kCases[] = {
        {"/a/成绩.xlsx: " + std::string(std::strerror(EISDIR)), "/a/成绩.xlsx: 是文件夹"},
        {std::strerror(ENOSPC), "磁盘空间不足"},
        {"not a regular file (a named pipe)", "不是普通文件（是命名管道）"},
        {"/a/b.dxf: something new went wrong", "/a/b.dxf: something new went wrong"},
        {"/a/b.dxf", "/a/b.dxf"},
        {"", ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Str(ReasonText(c.english)), c.shown) << c.english;
    EXPECT_EQ(Str(ErrnoText(EACCES)), "没有访问权限");
    EXPECT_EQ(Str(ErrnoText(ENOTRECOVERABLE)), std::strerror(ENOTRECOVERABLE));
}

} // namespace
