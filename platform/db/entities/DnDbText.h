#pragma once

// Single-line text (TEXT) and its two kinds, ATTRIB and ATTDEF. Positions are world
// coordinates (stored in the object coordinate system of the normal); angles radians.
// Extents follow the text metric model of DnDbTextMetrics.h.

#include "platform/db/entities/DnDbCurve.h"
#include "platform/ge/DnGeVector3d.h"

#include <string>

class DnDbMText;

namespace DnDb {
enum TextHorzMode : int {
    kTextLeft = 0,
    kTextCenter = 1,
    kTextRight = 2,
    kTextAlign = 3,
    kTextMid = 4,
    kTextFit = 5
};
enum TextVertMode : int { kTextBase = 0, kTextBottom = 1, kTextVertMid = 2, kTextTop = 3 };
} // namespace DnDb

class DnDbText : public DnDbEntity, public DnDbMeasurable {
    DNRX_DECLARE_MEMBERS(DnDbText)
    DNDB_DECLARE_MEASURABLE
public:
    DnDbText(); // empty text at the origin, height 1, style "Standard"
    DnDbText(const DnGePoint3d& position, std::string_view text,
             DnDbObjectId style = DnDbObjectId(), double height = 0.0, double rotation = 0.0);
    explicit DnDbText(DnDbRecord&& rec) : DnDbEntity(std::move(rec)) {}

    DnGePoint3d position() const; // group 10
    void setPosition(const DnGePoint3d& p);
    // Group 11; the position when the text is left and baseline aligned (or 11 is missing).
    DnGePoint3d alignmentPoint() const;
    void setAlignmentPoint(const DnGePoint3d& p);
    double height() const; // group 40
    void setHeight(double h);
    double widthFactor() const; // group 41 (1 when missing)
    double rotation() const;    // group 50
    void setRotation(double a);
    double oblique() const;                    // group 51
    DnDb::TextHorzMode horizontalMode() const; // group 72
    DnDb::TextVertMode verticalMode() const;   // group 73 (74 for attributes)
    void setHorizontalMode(DnDb::TextHorzMode m);
    void setVerticalMode(DnDb::TextVertMode m);
    bool isMirroredInX() const; // flag 2 of group 71
    bool isMirroredInY() const; // flag 4 of group 71
    double thickness() const;
    DnGeVector3d normal() const;
    std::string textStyleName() const; // group 7 ("Standard" when missing)
    // Record of the text style (null when the drawing has no such style).
    DnDbObjectId textStyle() const;
    void setTextStyle(DnDbObjectId styleId);
    std::string textString() const; // group 1
    void setTextString(std::string_view s);

protected:
    // Tags before this index belong to the text part of the record.
    virtual int textPartEnd() const { return static_cast<int>(record().size()); }
    int textTag(int code) const;
    // Where a missing tag goes: after the tag with the code, else at the end of the text part.
    int afterTextTag(int code) const;
    virtual int verticalCode() const { return 73; }
    double textDouble(int code, double def) const;
};

class DnDbAttribute : public DnDbText {
    DNRX_DECLARE_MEMBERS(DnDbAttribute)
public:
    DnDbAttribute();
    explicit DnDbAttribute(DnDbRecord&& rec) : DnDbText(std::move(rec)) {}

    std::string tag() const; // group 2
    void setTag(std::string_view t);
    // The four flag answers are 1 (set) or 0.
    int isInvisible() const;          // flag 1 of group 70
    int isConstant() const;           // flag 2
    int isVerifiable() const;         // flag 4
    int isPreset() const;             // flag 8
    bool lockPositionInBlock() const; // group 280 after the tag
    // A multiline attribute carries an embedded multiline text.
    bool isMTextAttribute() const;
    // A new multiline text made from the embedded one (the caller deletes it); null when
    // the attribute is not multiline.
    DnDbMText* getMTextAttribute() const;
    // The embedded multiline text's contents ("" when not multiline).
    std::string mtextAttributeContents() const;

protected:
    int textPartEnd() const override;
    int verticalCode() const override { return 74; }
    int attributeTag(int code) const;
};

class DnDbAttributeDefinition : public DnDbText {
    DNRX_DECLARE_MEMBERS(DnDbAttributeDefinition)
public:
    DnDbAttributeDefinition();
    explicit DnDbAttributeDefinition(DnDbRecord&& rec) : DnDbText(std::move(rec)) {}

    std::string tag() const;
    std::string prompt() const; // group 3
    int isInvisible() const;
    int isConstant() const;
    int isVerifiable() const;
    int isPreset() const;
    bool lockPositionInBlock() const;
    bool isMTextAttributeDefinition() const;

protected:
    int textPartEnd() const override;
    int verticalCode() const override { return 74; }
    int attributeTag(int code) const;
};
