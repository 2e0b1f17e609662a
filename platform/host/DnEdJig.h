#pragma once

// A jig drags a transient entity while the user gives one point. The derived class samples
// the point (acquirePoint), updates its entity and hands it out (entity); the entity is shown
// only while dragging and is never added to a drawing.

#include "platform/db/DnRxObject.h"
#include "platform/ge/DnGePoint3d.h"

class DnDbEntity;

class DnEdJig : public DnRxObject {
public:
    enum DragStatus : int {
        kNormal = 0,
        kOther = -3,
        kCancel = -4,   // the input was cancelled
        kNull = -5,     // empty input (Enter) without a point
        kNoChange = -6, // the sampled point did not move
    };
    // Input controls: kept and passed to the interaction, which may honour them.
    enum UserInputControls : int {
        kPointOnRelease = 0x20,
        kThreeDPoints = 0x40,
        kNoZeroInput = 0x80,
    };

    DnEdJig();
    ~DnEdJig() override;

    // Runs the drag: asks for points until one is sampled with kNormal, then returns kNormal;
    // kCancel, kNull or kOther when the input ends otherwise.
    DragStatus drag();

    virtual DragStatus sampler() = 0;
    virtual bool update() = 0;
    virtual DnDbEntity* entity() const = 0;

    // For sampler: the point of the current input.
    DragStatus acquirePoint(DnGePoint3d& point);
    void setDispPrompt(const char* prompt);
    const char* dispPrompt() const;
    void setUserInputControls(int controls);
    int userInputControls() const;

private:
    struct Impl;
    Impl* mImpl;
};
