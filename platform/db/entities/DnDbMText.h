#pragma once

// MTEXT. Measured through the text metric model (DnDbTextMetrics.h): the contents are
// wrapped to the reference width (group 41) and laid out from the attachment point.
// ascent() is the distance from the first baseline up to the top of the text, descent()
// from the first baseline down to the bottom of the last line.

#include "platform/db/entities/DnCmTransparency.h"
#include "platform/db/entities/DnDbCurve.h"
#include "platform/ge/DnGeVector3d.h"

#include <string>
#include <vector>

namespace DnDb {
enum AttachmentPoint : int {
    kTopLeft = 1,
    kTopCenter,
    kTopRight,
    kMiddleLeft,
    kMiddleCenter,
    kMiddleRight,
    kBottomLeft,
    kBottomCenter,
    kBottomRight
};
enum FlowDirection : int { kLtoR = 1, kRtoL = 2, kTtoB = 3, kBtoT = 4, kByStyle = 5 };
} // namespace DnDb

class DnDbMText : public DnDbEntity, public DnDbMeasurable {
    DNRX_DECLARE_MEMBERS(DnDbMText)
    DNDB_DECLARE_MEASURABLE
public:
    DnDbMText();
    explicit DnDbMText(DnDbRecord&& rec) : DnDbEntity(std::move(rec)) {}

    DnGePoint3d location() const; // group 10
    void setLocation(const DnGePoint3d& p);
    double textHeight() const; // group 40
    void setTextHeight(double h);
    // The character height, as textHeight().
    double height() const { return textHeight(); }
    double ascent() const;
    double descent() const;
    double width() const;                     // reference width, group 41
    double actualWidth() const;               // widest wrapped line
    double actualHeight() const;              // ascent() + descent()
    double lineSpacingFactor() const;         // group 44 (1 when missing)
    DnDb::AttachmentPoint attachment() const; // group 71
    void setAttachment(DnDb::AttachmentPoint a);
    DnDb::FlowDirection flowDirection() const; // group 72
    // Direction of the text's x axis: group 11 when present, else from the rotation.
    DnGeVector3d direction() const;
    // Rotation in the plane of the normal: from group 11 when present, else group 50.
    double rotation() const;
    DnGeVector3d normal() const;
    std::string textStyleName() const;
    DnDbObjectId textStyle() const;

    // Contents with formatting codes, as stored (groups 3 then 1).
    // The contents, followed by those of the linked column texts it lists (columns some
    // programs store as further MTEXT entities): one text, as those programs treat it.
    std::string contents() const;
    void setContents(std::string_view s);
    // Handles of the linked column texts listed in the extended data, in column order.
    std::vector<uint64_t> linkedColumnHandles() const;
    // Contents without formatting codes (paragraphs become '\n').
    std::string text() const;

    // Background fill: group 90 flag 1 (fill) or 2 (window colour).
    bool backgroundFillOn() const;
    Dn::ErrorStatus getBackgroundFillColor(DnCmColor& c) const;           // groups 63/421
    Dn::ErrorStatus getBackgroundTransparency(DnCmTransparency& t) const; // group 441
    Dn::ErrorStatus getBackgroundScaleFactor(double& s) const;            // group 45

    // Columns (embedded column data of newer files, or the column extended data). A text
    // without columns gives 0, false, false and 0 with eOk.
    Dn::ErrorStatus getColumnCount(int& n) const;
    Dn::ErrorStatus getColumnAutoHeight(bool& autoHeight) const;
    Dn::ErrorStatus getColumnFlowReversed(bool& reversed) const;
    Dn::ErrorStatus getColumnGutterWidth(double& w) const;

private:
    int mainPartEnd() const; // index of an embedded object marker, or the record size
    std::string ownContents() const;
    int mainTag(int code) const;
    bool columnValue(int embeddedCode, int xdataCode, double& v) const;
    void layout(int& lines, double& widest) const;
};
