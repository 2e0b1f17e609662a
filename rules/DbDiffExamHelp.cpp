/*
 * Recolours a drawing by the outcome of its scoring and saves it. The layers come first, as the
 * marks need their ids; then all of model space is marked as unmatched, and the matched entities
 * are marked over that. Each mark of a model-space entity sets layer and colour, then goes by type
 * to a handler for what keeps colours of its own. Block references lead back into the same marking
 * for their attributes and contents, with the depth and the definitions already walked kept as
 * members. Ids are gathered and their container closed before the entities are opened for writing.
 */
#include "rules/DbDiffExamHelp.h"

#include <iterator>
#include <vector>

#include "core/ScoreUtils.h"
#include "platform/db/DnDb.h"
#include "platform/db/entities/DnDbBlockReference.h"
#include "platform/db/entities/DnDbDimension.h"
#include "platform/db/entities/DnDbFcf.h"
#include "platform/db/entities/DnDbLeader.h"
#include "platform/db/entities/DnDbMText.h"
#include "rules/MatchCandidates.h"
#include "rules/VkScoreObjectRule.h"
#include "rules/VkScoreRule.h"
#include "rules/VkScoreSampleRule.h"

namespace {

// The colour indexes in the table equal the defaults of the colour members in the header, which
// mark the entities themselves. A change to one alone would leave layers and entities in different
// colours.
struct MarkLayer {
    const char* name;
    uint16_t colour;
};

// Unmatched, full match, part match.
const MarkLayer kMarkLayers[] = {
    {"UNDISPOSED", 8},
    {"完全匹配(SCORE_VALID)", 3},
    {"部分匹配(SCORE_PART_VALID)", 1},
};

DnCmColor IndexColour(int32_t index) {
    DnCmColor colour;
    colour.setColorIndex(static_cast<uint16_t>(index));
    return colour;
}

// The entities of a block record, erased ones skipped.
std::vector<DnDbObjectId> BlockEntities(DnDbObjectId blockId) {
    std::vector<DnDbObjectId> ids;
    DnDbBlockTableRecord* block = nullptr;
    // A block that is invalid or cannot be opened gives an empty list, so the callers' loops do
    // nothing.
    if (!blockId.isValid() || dnOpenObject(block, blockId, DnDb::kForRead) != Dn::eOk)
        return ids;
    DnDbBlockTableRecordIterator* it = nullptr;
    if (block->newIterator(it) == Dn::eOk && it) {
        for (; !it->done(); it->step()) {
            DnDbObjectId id;
            if (it->getEntityId(id) == Dn::eOk && id.isValid())
                ids.push_back(id);
        }
        // The iterator belongs to this function and goes before the block it walks is closed.
        delete it;
    }
    block->close();
    return ids;
}

// Removes the codes of one letter in place. For the letter C, "\C1;Hole" has its backslash at 0
// and its semicolon at 3, so four characters go and "Hole" stays. The loop bound keeps s[i + 1]
// inside the string, so a lone backslash at the end is left.
void StripPass(std::string& s, char letter) {
    for (size_t i = 0; i + 1 < s.size();) {
        if (s[i] != '\\') {
            ++i;
            continue;
        }
        if (s[i + 1] != letter) {
            i += 2; // another code or an escaped backslash: the student's text
            continue;
        }
        const size_t end = s.find(';', i);
        if (end == std::string::npos)
            return;
        // The index stays where it is, so a code that directly follows the erased one is found
        // next.
        s.erase(i, end - i + 1);
    }
}

} // namespace

// Each letter has a pass of its own, so an unclosed code of one letter does not shield the other:
// in "\C1;A\c5" the first pass stops at \c5, and the second still removes \C1; and leaves "A\c5".
std::string StripMTextColourCodes(std::string contents) {
    StripPass(contents, 'c');
    StripPass(contents, 'C');
    return contents;
}

bool DbDiffExamHelp::writeMatchMarks(VkScoreSampleRule* sample, const HrString& path) {
    if (!sample || path.isEmpty())
        return false;
    if (!hasDatabase() && !readDrawing(path))
        return false;
    // The order matters: marking uses the layer ids, and the stamp must be in the drawing before
    // it is saved. The first step that fails ends the run before the save.
    if (!createMarkLayers() || !markAllUnmatched() || !stamp())
        return false;
    // Must follow markAllUnmatched, which would otherwise turn the matched entities back to
    // unmatched.
    markMatched(sample);
    return saveAs(path);
}

bool DbDiffExamHelp::stamp() {
    DnDbSymbolTable* table = nullptr;
    if (!hasDatabase() || database()->getSymbolTable(table, "APPID", DnDb::kForWrite) != Dn::eOk ||
        !table)
        return false;
    // A name already registered counts as success, so stamping a drawing twice adds no second
    // record.
    bool stamped = table->has(kStampName);
    if (!stamped) {
        auto* record = new DnDbRegAppTableRecord();
        stamped = record->setName(kStampName) == Dn::eOk && table->add(record) == Dn::eOk;
        // Once added, the record belongs to the table and is only closed; a record that was not
        // added is still ours to delete.
        if (stamped)
            record->close();
        else
            delete record;
    }
    table->close();
    return stamped;
}

// Reads the drawing into a helper of its own, which goes at return, so no drawing bound elsewhere
// is touched. A file that cannot be read gives the same false as one without the stamp.
bool DbDiffExamHelp::isStampedCopy(const HrString& path) {
    DbHelp copy;
    if (!copy.readDrawing(path))
        return false;
    DnDbSymbolTable* table = nullptr;
    if (copy.database()->getSymbolTable(table, "APPID", DnDb::kForRead) != Dn::eOk || !table)
        return false;
    const bool stamped = table->has(kStampName);
    table->close();
    return stamped;
}

bool DbDiffExamHelp::createMarkLayers() {
    // In the order of kMarkLayers, since entry i fills field i; reordering one alone would swap
    // the layers of the marks.
    DnDbObjectId* fields[] = {&mUnmatchedLayer, &mFullLayer, &mPartLayer};
    for (size_t i = 0; i < std::size(kMarkLayers); ++i) {
        *fields[i] = ensureLayer(HrString(kMarkLayers[i].name), kMarkLayers[i].colour);
        if (!fields[i]->isValid())
            return false;
    }
    return true;
}

DnDbObjectId DbDiffExamHelp::ensureLayer(const HrString& name, uint16_t colourIndex) {
    if (!hasDatabase() || name.isEmpty())
        return DnDbObjectId();
    DnDbLayerTable* table = nullptr;
    if (database()->getLayerTable(table, DnDb::kForWrite) != Dn::eOk || !table)
        return DnDbObjectId();
    const std::string text(name.text());
    if (!table->has(text)) {
        auto* record = new DnDbLayerTableRecord();
        DnDbObjectId added;
        // The record is ours until the table takes it, so a refused name or a failed add must
        // delete it and close the table before leaving.
        if (record->setName(text) != Dn::eOk || table->add(added, record) != Dn::eOk) {
            delete record;
            table->close();
            return DnDbObjectId();
        }
        record->close();
    }
    DnDbObjectId id;
    // Looked up by name for a new layer and an existing one alike, so both go on to the same
    // settings below.
    const bool found = table->getAt(text, id) == Dn::eOk;
    table->close();
    if (!found || !id.isValid())
        return DnDbObjectId();
    DnDbLayerTableRecord* layer = nullptr;
    if (dnOpenObject(layer, id, DnDb::kForWrite) == Dn::eOk) {
        layer->setColor(IndexColour(colourIndex));
        layer->setIsOff(false);
        layer->setIsFrozen(false);
        layer->setIsLocked(false);
        layer->close();
    }
    return id;
}

bool DbDiffExamHelp::markAllUnmatched() {
    DnDbBlockTableRecord* space = openModelSpace(DnDb::kForRead);
    if (!space)
        return false;
    DnDbBlockTableRecordIterator* it = nullptr;
    if (space->newIterator(it) != Dn::eOk || !it) {
        space->close();
        return false;
    }
    // The ids are copied out first, so that neither the iterator nor model space is open while the
    // entities are changed.
    std::vector<DnDbObjectId> ids;
    for (; !it->done(); it->step()) {
        DnDbObjectId id;
        if (it->getEntityId(id) == Dn::eOk && id.isValid())
            ids.push_back(id);
    }
    delete it;
    space->close();
    for (const DnDbObjectId& id : ids)
        markEntity(id, mUnmatchedLayer, mUnmatchedColour);
    return true;
}

bool DbDiffExamHelp::markMatched(VkScoreSampleRule* sample) {
    std::vector<DnDbObjectId> full;
    std::vector<DnDbObjectId> part;
    for (VkScoreRule* item : sample->scoreRules()) {
        if (!item || !item->isGraphic() || !item->candidates() || item->candidates()->count() == 0)
            continue;
        // Only the item's first candidate group is marked; entities found by its other groies
        // alone stay unmatched.
        const MatchGroup* group = item->candidates()->at(0);
        for (VkScoreObjectRule* object : item->objectRules()) {
            if (!object || !group)
                continue;
            const DnDbObjectId id = objectIdOfHandle(group->handleForRule(object));
            // A handle that leads to no valid id is passed over; the object then marks nothing.
            if (!id.isValid())
                continue;
            // Full marks mean equal up to rounding. An object worth 5 that earned 5 goes to the
            // full list; one that earned 4, or even 0, goes to the part list.
            if (IsNearlyEqual(object->fullScore(), object->achievedScore()))
                full.push_back(id);
            else
                part.push_back(id);
        }
    }
    for (const DnDbObjectId& id : full)
        markEntity(id, mFullLayer, mFullColour);
    // Last, so an entity in both lists ends as a part match.
    for (const DnDbObjectId& id : part)
        markEntity(id, mPartLayer, mPartColour);
    // Drawn after the rest, so that a copy drawn over a matched entity later in the paper
    // does not hide its colour.
    full.insert(full.end(), part.begin(), part.end());
    // The list now holds both kinds, with the part matches last. If model space cannot be opened,
    // only the drawing order is lost and the marks stay.
    if (DnDbBlockTableRecord* space = openModelSpace(DnDb::kForWrite)) {
        space->moveToEnd(full);
        space->close();
    }
    return true;
}

// Serves model-space entities and, through markBlockReference, those nested in blocks. An entity
// that cannot be opened is skipped. The type handlers work on the entity while it is open for
// writing, so it is closed only after they return.
void DbDiffExamHelp::markEntity(DnDbObjectId id, DnDbObjectId layer, int32_t colourIndex) {
    DnDbEntity* entity = nullptr;
    if (dnOpenObject(entity, id, DnDb::kForWrite) != Dn::eOk || !entity)
        return;
    // A model-space entity starts a new walk of the blocks below it.
    if (mDepth == 0)
        mWalkedBlocks.clear();
    entity->setLayer(layer, true, false);
    entity->setColorIndex(static_cast<uint16_t>(colourIndex), true);
    if (auto* reference = DnDbBlockReference::cast(entity))
        markBlockReference(reference, layer);
    else if (auto* dimension = DnDbDimension::cast(entity))
        markDimension(dimension, layer, colourIndex);
    else if (auto* frame = DnDbFcf::cast(entity))
        markToleranceFrame(frame, colourIndex);
    else if (auto* leader = DnDbLeader::cast(entity))
        markLeader(leader, colourIndex);
    else if (auto* text = DnDbMText::cast(entity))
        stripMTextColours(text);
    entity->close();
}

void DbDiffExamHelp::markBlockReference(DnDbBlockReference* reference, DnDbObjectId layer) {
    // Raised before any nested mark, because markEntity clears the walked blocks at depth 0. It is
    // lowered at the end, so a return added between the two would leave it too high for later
    // entities.
    ++mDepth;
    // Attributes belong to the reference and not to the definition, so they are marked even when
    // the definition was walked already.
    for (size_t i = 0; i < reference->attributeCount(); ++i) {
        const DnDbObjectId attribute = reference->attributeId(i);
        if (attribute.isValid() && !attribute.isErased())
            markEntity(attribute, layer, 0);
    }
    // Each definition once per model-space entity, and no deeper than the
    // database follows nesting: a block that holds itself ends here.
    const DnDbObjectId block = reference->blockTableRecord();
    // The insert comes last, so a block refused for its depth is not noted as walked. If A holds B
    // and B holds A, A is walked at depth 1 and B at depth 2, and A is refused at depth 3.
    if (mDepth <= kMaxBlockDepth && block.isValid() && mWalkedBlocks.insert(block).second) {
        for (const DnDbObjectId& id : BlockEntities(block))
            markEntity(id, layer, 0);
    }
    --mDepth;
}

// A dimension has its own colours for dimension lines, extension lines and text, which would hide
// the entity's colour. The parts of its block are marked here directly, with the colour handed in,
// without going through markEntity and its handlers.
void DbDiffExamHelp::markDimension(DnDbDimension* dimension, DnDbObjectId layer,
                                   int32_t colourIndex) {
    const DnCmColor colour = IndexColour(colourIndex);
    dimension->setDimclrd(colour);
    dimension->setDimclre(colour);
    dimension->setDimclrt(colour);
    for (const DnDbObjectId& id : BlockEntities(dimension->dimBlockId())) {
        DnDbEntity* part = nullptr;
        if (dnOpenObject(part, id, DnDb::kForWrite) != Dn::eOk || !part)
            continue;
        part->setLayer(layer, true, false);
        part->setColorIndex(static_cast<uint16_t>(colourIndex), true);
        part->close();
    }
}

// A tolerance frame has no extension lines, so only the line and text colours are set.
void DbDiffExamHelp::markToleranceFrame(DnDbFcf* frame, int32_t colourIndex) {
    const DnCmColor colour = IndexColour(colourIndex);
    frame->setDimclrd(colour);
    frame->setDimclrt(colour);
}

void DbDiffExamHelp::markLeader(DnDbLeader* leader, int32_t colourIndex) {
    leader->setDimclrd(IndexColour(colourIndex));
}

// An inline colour code overrides the entity's colour for the text after it, so the mark would not
// show there while the code stays.
void DbDiffExamHelp::stripMTextColours(DnDbMText* text) {
    const std::string contents = text->contents();
    std::string stripped = StripMTextColourCodes(contents);
    if (stripped != contents) // a text left alone keeps its bytes as the paper has them
        text->setContents(stripped);
}
