#include "subrules/EntityDetailSupport.h"

#include <string>

#include "core/HrString.h"
#include "core/Log.h"
#include "platform/db/DnDbObject.h"
#include "platform/db/DnDbSymbolTable.h"

bool NameOfRecord(DnDbObjectId id, const DnRxClass* kind, HrString& name) {
    DnDbObject* object = nullptr;
    if (dnOpenObject(object, id, DnDb::kForRead) != Dn::eOk || !object)
        return false;
    bool named = false;
    auto* record = DnDbSymbolTableRecord::cast(object);
    std::string text;
    if (record && object->isKindOf(kind) && record->getName(text) == Dn::eOk) {
        name = text.c_str();
        named = true;
    }
    object->close();
    return named;
}

void LimitStoredText(HrString& text, const char* detailName) {
    if (text.codePageLength() <= kStoredTextLimit)
        return;
    const std::size_t keep =
        HrString::fitBytes(text.text(), static_cast<std::size_t>(text.length()), kStoredTextLimit);
    HrString cut;
    cut.assign(text.text(), keep);
    text = cut;
    WriteLog(
        HrString((std::string("detail text cut to the rule-file limit: ") + detailName).c_str()),
        2);
}

void SetVector(MemberValue& value, const DnGeVector3d& vector) {
    value.point = DnGePoint3d(vector.x, vector.y, vector.z);
}

bool VectorsMatch(const MemberValue& exam, const MemberValue& stored) {
    const DnGePoint3d& e = exam.point;
    const DnGePoint3d& s = stored.point;
    return DnGeVector3d(e.x, e.y, e.z) == DnGeVector3d(s.x, s.y, s.z);
}
