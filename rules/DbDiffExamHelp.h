#pragma once
// The marked copy of a scored exam paper: every entity of the file copy goes grey
// on "UNDISPOSED"; the entities that the scored groups matched go green (full
// score) or red (less) on their own layers; the copy is saved over itself.
#include <cstdint>
#include <set>
#include <string>

#include "platform/db/DnDbObjectId.h"
#include "rules/DbHelp.h"

class DnDbBlockReference;
class DnDbDimension;
class DnDbEntity;
class DnDbFcf;
class DnDbLeader;
class DnDbMText;
class VkScoreSampleRule;

// Removes the inline colour codes (\cN; and \CN;) of multiline text contents. A
// code without its closing semicolon ends the pass for its letter and stays, as
// does everything after it; an escaped backslash ("\\c") is the student's text.
std::string StripMTextColourCodes(std::string contents);

class DbDiffExamHelp : public DbExamHelp {
public:
    DbDiffExamHelp() = default;
    ~DbDiffExamHelp() override = default;

    // Reads the copy at the path (unless a drawing is bound: the paper itself, so
    // the copy is written once), marks and stamps it and saves it to the path. False,
    // with nothing saved, when the sample is missing, the path is empty, the copy
    // cannot be read, a layer cannot be made or model space cannot be walked; a
    // failed save gives false too.
    bool writeMatchMarks(VkScoreSampleRule* sample, const HrString& path);

    // Every copy we write registers this application name, so that a copy is only
    // ever written over a file that is one of ours.
    static constexpr const char* kStampName = "ORVELLE_MATCHCHECK";
    bool stamp();
    // The drawing at the path can be read and carries the stamp.
    static bool isStampedCopy(const HrString& path);

    bool createMarkLayers();
    // The layer of that name, made when missing, then switched on, thawed,
    // unlocked and given the colour; null when it cannot be had.
    DnDbObjectId ensureLayer(const HrString& name, uint16_t colourIndex);
    bool markAllUnmatched();
    bool markMatched(VkScoreSampleRule* sample);

    virtual void stripMTextColours(DnDbMText* text);
    virtual void markLeader(DnDbLeader* leader, int32_t colourIndex);
    virtual void markToleranceFrame(DnDbFcf* frame, int32_t colourIndex);
    virtual void markDimension(DnDbDimension* dimension, DnDbObjectId layer, int32_t colourIndex);
    virtual void markBlockReference(DnDbBlockReference* reference, DnDbObjectId layer);
    virtual void markEntity(DnDbObjectId id, DnDbObjectId layer, int32_t colourIndex);

    // Nested block references are followed this deep, as the database measures them.
    static constexpr int kMaxBlockDepth = 16;

private:
    DnDbObjectId mUnmatchedLayer;
    DnDbObjectId mFullLayer;
    DnDbObjectId mPartLayer;
    int32_t mUnmatchedColour = 8;
    int32_t mFullColour = 3;
    int32_t mPartColour = 1;
    // While one model-space entity is marked: the block definitions walked so
    // far (each once; every nested mark uses the same layer and colour 0) and
    // the nesting depth.
    std::set<DnDbObjectId> mWalkedBlocks;
    int mDepth = 0;
};
