/*
 * Looks up symbol-table records by name or id and resolves the style variables of annotations. A
 * variable is sought first in the entity's own DSTYLE list, then in the dimension style named by
 * group 3, and last falls back to a default. Both the reading and the writing of overrides locate
 * the list through acadSection and dstyleList, so they agree on where it starts and ends. Objects
 * opened here are closed before the function returns.
 */
#include "platform/db/entities/DnDbEntityUtil.h"

#include "platform/db/DnDbSymbolTable.h"

namespace DnDbEntityUtil {

// The result has unit length whatever length the file stores, so callers can use it directly in
// cross products.
DnGeVector3d normalOf(const DnDbRecord& rec, int code) {
    int i = rec.find(code);
    if (i < 0)
        return DnGeVector3d::kZAxis;
    DnGePoint3d p = rec.pointAt(i, DnGePoint3d(0, 0, 1));
    DnGeVector3d v = p.asVector();
    if (v.isZeroLength())
        return DnGeVector3d::kZAxis;
    return v.normal();
}

DnDbObjectId recordIdByName(const DnDbObject* obj, Table table, std::string_view name) {
    DnDbDatabase* db = obj ? obj->database() : nullptr;
    if (!db || name.empty())
        return DnDbObjectId();
    DnDbSymbolTable* t = nullptr;
    // Stays in place when no case matches, so an unhandled table value ends in a null id.
    Dn::ErrorStatus es = Dn::eNotImplemented;
    switch (table) {
    // Each getter fills a pointer of its own table type, hence the typed local that is then
    // assigned to the common base pointer.
    case Table::Block: {
        DnDbBlockTable* b = nullptr;
        es = db->getBlockTable(b, DnDb::kForRead);
        t = b;
        break;
    }
    case Table::TextStyle: {
        DnDbTextStyleTable* b = nullptr;
        es = db->getTextStyleTable(b, DnDb::kForRead);
        t = b;
        break;
    }
    case Table::DimStyle: {
        DnDbDimStyleTable* b = nullptr;
        es = db->getDimStyleTable(b, DnDb::kForRead);
        t = b;
        break;
    }
    case Table::Layer: {
        DnDbLayerTable* b = nullptr;
        es = db->getLayerTable(b, DnDb::kForRead);
        t = b;
        break;
    }
    }
    if (es != Dn::eOk || !t)
        return DnDbObjectId();
    DnDbObjectId id;
    // A failed lookup resets the id, so callers see a null id and not whatever the call may have
    // left there. The table is closed on both outcomes.
    if (t->getAt(name, id) != Dn::eOk)
        id = DnDbObjectId();
    t->close();
    return id;
}

std::string recordName(DnDbObjectId id) {
    DnDbSymbolTableRecord* r = nullptr;
    if (dnOpenObject(r, id, DnDb::kForRead) != Dn::eOk)
        return {};
    // The name is copied into a string of its own before the record is closed.
    std::string n = r->name();
    r->close();
    return n;
}

namespace {

// Index range of the "ACAD" extended data; false when there is none.
bool acadSection(const DnDbRecord& rec, int& begin, int& end) {
    int n = static_cast<int>(rec.size());
    for (int i = 0; i < n; ++i) {
        if (rec[i].code == 1001 && rec[i].value() == "ACAD") {
            begin = i + 1;
            end = begin;
            // The section runs up to the next application name (1001) or the end of the record;
            // end is one past its last tag.
            while (end < n && rec[end].code != 1001)
                ++end;
            return true;
        }
    }
    return false;
}

// Index range inside "{" "}" of the DSTYLE list; false when there is none.
bool dstyleList(const DnDbRecord& rec, int& open, int& close) {
    int b = 0, e = 0;
    if (!acadSection(rec, b, e))
        return false;
    for (int i = b; i + 1 < e; ++i) {
        if (rec[i].code == 1000 && rec[i].value() == "DSTYLE" && rec[i + 1].code == 1002 &&
            rec[i + 1].value() == "{") {
            open = i + 1;
            for (int j = open + 1; j < e; ++j)
                if (rec[j].code == 1002 && rec[j].value() == "}") {
                    close = j;
                    return true;
                }
            return false;
        }
    }
    return false;
}

} // namespace

bool dstyleOverride(const DnDbRecord& rec, int varCode, double& value) {
    int open = 0, close = 0;
    if (!dstyleList(rec, open, close))
        return false;
    // Steps by whole pairs, so a value that happens to equal a variable code is not mistaken for
    // one. An odd tag left before the brace is ignored.
    for (int i = open + 1; i + 1 < close; i += 2) {
        if (rec[i].code == 1070 && rec.intAt(i, -1) == varCode) {
            value = rec.doubleAt(i + 1, 0.0);
            return true;
        }
    }
    return false;
}

void setDstyleOverride(DnDbRecord& rec, int varCode, int value) {
    int open = 0, close = 0;
    if (dstyleList(rec, open, close)) {
        for (int i = open + 1; i + 1 < close; i += 2) {
            if (rec[i].code == 1070 && rec.intAt(i, -1) == varCode) {
                // The value may have been stored under another code, so the code is set along with
                // the integer.
                rec.setCodeAt(i + 1, 1070);
                rec.setIntAt(i + 1, value);
                return;
            }
        }
        // Inserting at close pushes the brace one place on, so the value goes to close + 1 and the
        // pair ends up just inside the list.
        rec.insertInt(close, 1070, varCode);
        rec.insertInt(close + 1, 1070, value);
        return;
    }
    int b = 0, e = 0;
    int at;
    if (acadSection(rec, b, e)) {
        // Appending at the section's end keeps the new list within the ACAD data, ahead of any
        // following application.
        at = e;
    } else {
        at = static_cast<int>(rec.size());
        rec.insert(at++, 1001, "ACAD");
    }
    rec.insert(at++, 1000, "DSTYLE");
    rec.insert(at++, 1002, "{");
    rec.insertInt(at++, 1070, varCode);
    rec.insertInt(at++, 1070, value);
    rec.insert(at, 1002, "}");
}

namespace {
// The dimension style record's tag of a variable, when the style can be opened.
bool styleRecordValue(const DnDbEntity* ent, int varCode, double& v) {
    std::string name(ent->record().getString(3, "Standard"));
    DnDbObjectId id = recordIdByName(ent, Table::DimStyle, name);
    DnDbDimStyleTableRecord* r = nullptr;
    if (dnOpenObject(r, id, DnDb::kForRead) != Dn::eOk)
        return false;
    bool found = false;
    // Text height comes from the record's accessor; other variables are read from the tag whose
    // group code equals the variable code. v is left untouched when nothing is found.
    if (varCode == 140) {
        v = r->dimtxt();
        found = true;
    } else {
        int i = r->record().find(varCode);
        if (i >= 0) {
            v = r->record().doubleAt(i, 0.0);
            found = true;
        }
    }
    r->close();
    return found;
}
} // namespace

DnCmColor styleColor(const DnDbEntity* ent, int varCode) {
    DnCmColor c;
    c.setColorIndex(0);
    double v = 0;
    if (dstyleOverride(ent->record(), varCode, v) || styleRecordValue(ent, varCode, v))
        c.setColorIndex(static_cast<uint16_t>(v >= 1 && v <= 256 ? v : v > 256 ? 256 : 0));
    return c;
}

double styleDouble(const DnDbEntity* ent, int varCode, double def) {
    double v = def;
    if (dstyleOverride(ent->record(), varCode, v) || styleRecordValue(ent, varCode, v))
        return v;
    return def;
}

} // namespace DnDbEntityUtil
