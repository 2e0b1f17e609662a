/*
 * Builds, reads and frees the singly linked chains that carry a command's arguments. Nodes are
 * told apart by their kind, which is checked before a cast to the type that holds the value. A
 * node owns everything linked behind it, so whoever unlinks a tail takes it over; functions given
 * the slot's address can also empty the slot. Rule pointers in the nodes are borrowed and not
 * deleted with them.
 */
#include "core/ArgumentPaths.h"

#include "core/ScoreUtils.h"

#include <new>

PathObjectBase::~PathObjectBase() {
    // iterative, so a long chain cannot exhaust the stack
    PathObjectBase* rest = mNext;
    mNext = nullptr;
    while (rest) {
        PathObjectBase* following = rest->mNext;
        // Unlinked before deletion, so this node's own destructor finds no tail and does not
        // recurse.
        rest->mNext = nullptr;
        delete rest;
        rest = following;
    }
}

PathObjectBase* PathObjectBase::setNext(PathObjectBase* node) {
    PathObjectBase* previous = mNext;
    mNext = node;
    return previous;
}

void PathObjectBase::append(PathObjectBase* node) {
    if (!node)
        return;
    PathObjectBase* last = this;
    while (last->mNext)
        last = last->mNext;
    // A node that brings its own tail keeps it; one already in this chain would close a ring, and
    // later walks would not end.
    last->mNext = node;
}

void PathObjectBase::appendPlainStep() {
    auto* step = new (std::nothrow) PathObjectBase();
    if (!step) {
        NoteUnexpected();
        return;
    }
    append(step);
}

bool AppendRuleToPath(PathObjectBase* chain, VkScoreRule* item) {
    if (!chain || !item)
        return false;
    auto* node = new (std::nothrow) ScoreRulePathObject();
    // A failed allocation gives false with the chain unchanged.
    if (!node)
        return false;
    node->setRule(item);
    chain->append(node);
    return true;
}

bool AppendObjectRuleToPath(PathObjectBase* chain, VkScoreObjectRule* object) {
    if (!chain || !object)
        return false;
    auto* node = new (std::nothrow) ScoreObjectRulePathObject();
    if (!node)
        return false;
    node->setRule(object);
    chain->append(node);
    return true;
}

PathObjectBase* FindPathNode(PathObjectBase* chain, PathObjectKind kind) {
    for (PathObjectBase* node = chain; node; node = node->next())
        if (node->kind() == kind)
            return node;
    return nullptr;
}

// Each level needs the one above it: file, score and item nodes without an object give 2, even if
// a detail index is present.
int ScorePathLevel(PathObjectBase* chain) {
    if (!FindPathNode(chain, PathKind_FileName))
        return 0;
    if (!FindPathNode(chain, PathKind_ScoreNum)) {
        NoteUnexpected();
        return 0;
    }
    if (!FindPathNode(chain, PathKind_ScoreRule))
        return 1;
    if (!FindPathNode(chain, PathKind_ObjectRule))
        return 2;
    if (!FindPathNode(chain, PathKind_SubRuleIndex))
        return 3;
    return 4;
}

VkScoreRule* GetPathRule(PathObjectBase* chain) {
    auto* node = static_cast<ScoreRulePathObject*>(FindPathNode(chain, PathKind_ScoreRule));
    return node ? node->rule() : nullptr;
}

VkScoreObjectRule* GetPathObjectRule(PathObjectBase* chain) {
    auto* node = static_cast<ScoreObjectRulePathObject*>(FindPathNode(chain, PathKind_ObjectRule));
    return node ? node->rule() : nullptr;
}

HrString GetPathFirstFileName(PathObjectBase* chain) {
    if (chain && chain->kind() == PathKind_FileName) {
        auto* file = static_cast<FileNamePathObject*>(chain);
        // The name counts at the head and with the sample flag set, which is the flag's default;
        // an exam paper there gives an empty name.
        if (file->isSamplePaper())
            return file->fileName();
    }
    return HrString("");
}

HrString GetPathSecondFileName(PathObjectBase* chain) {
    PathObjectBase* second = chain ? chain->next() : nullptr;
    if (second && second->kind() == PathKind_FileName) {
        auto* file = static_cast<FileNamePathObject*>(second);
        if (!file->isSamplePaper())
            return file->fileName();
    }
    return HrString("");
}

PathObjectBase* LastPathNode(PathObjectBase** head) {
    if (!head || !*head || (*head)->kind() == PathKind_Step)
        return nullptr;
    PathObjectBase* last = *head;
    // For file, item, step this stops at the item; nodes behind the first step are not reached.
    while (last->next() && last->next()->kind() != PathKind_Step)
        last = last->next();
    return last;
}

void RemovePathEndStep(PathObjectBase** head) {
    if (!head || !*head)
        return;
    PathObjectBase* previous = nullptr;
    for (PathObjectBase* node = *head; node; previous = node, node = node->next()) {
        // A step qualifies when it ends the chain; one in the middle is passed by.
        if (node->kind() != PathKind_Step || node->next())
            continue;
        if (previous)
            previous->setNext(nullptr);
        else
            *head = nullptr;
        delete node;
        return;
    }
}

void FreePathChain(PathObjectBase** head) {
    if (!head || !*head)
        return;
    PathObjectBase* chain = *head;
    *head = nullptr;
    // The slot is already null here, so it does not lead to nodes that are being deleted.
    delete chain;
}

void TruncatePathChain(PathObjectBase* node) {
    if (!node)
        return;
    // Deleting the detached next node takes the whole tail with it, while node itself stays; with
    // no tail this deletes null, which does nothing.
    delete node->setNext(nullptr);
}
