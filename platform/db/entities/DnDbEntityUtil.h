#pragma once

// Small helpers shared by the entity classes' implementations.

#include "platform/db/DnDbDatabase.h"
#include "platform/db/DnDbEntity.h"
#include "platform/ge/DnGeVector3d.h"

#include <string>
#include <string_view>

namespace DnDbEntityUtil {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;

// Group 210 (or another vector code), (0,0,1) when missing or zero.
DnGeVector3d normalOf(const DnDbRecord& rec, int code = 210);

enum class Table { Block, TextStyle, DimStyle, Layer };
// Id of the record of that name in a table of the object's database; null when none.
DnDbObjectId recordIdByName(const DnDbObject* obj, Table table, std::string_view name);
// Name of a symbol-table record; empty when it cannot be opened.
std::string recordName(DnDbObjectId id);

// Style overrides in the extended data of application "ACAD" (1000 "DSTYLE", 1002 "{",
// pairs of 1070 variable code and value, 1002 "}").
bool dstyleOverride(const DnDbRecord& rec, int varCode, double& value);
void setDstyleOverride(DnDbRecord& rec, int varCode, int value);

// A colour variable (DIMCLRD 176, DIMCLRE 177, DIMCLRT 178, ...) of an annotation: its
// override, else the value in its dimension style record (group 3 names the style),
// else ByBlock.
DnCmColor styleColor(const DnDbEntity* ent, int varCode);
// A real variable the same way (def when neither says).
double styleDouble(const DnDbEntity* ent, int varCode, double def);

// Reads the tags of a record in their order: each take consumes the next tag when it has
// the code asked for, else leaves it and returns false.
struct TagCursor {
    const DnDbRecord& r;
    int i;
    bool take(int code, double& v) {
        if (i >= int(r.size()) || r[size_t(i)].code != code)
            return false;
        v = r.doubleAt(i++);
        return true;
    }
    bool takeInt(int code, int& v) {
        if (i >= int(r.size()) || r[size_t(i)].code != code)
            return false;
        v = r.intAt(i++);
        return true;
    }
    // x under `code`, y under code + 10.
    bool point(int code, double& x, double& y) { return take(code, x) && take(code + 10, y); }
};

} // namespace DnDbEntityUtil
