#pragma once
// Live views of drawings for the match dialogs: one graphics view per view control, fitted
// to a box, showing a drawing's model space with optional markers. GsHelp owns every
// graphics object it makes and releases them all together, on the first failure and when
// it is destroyed; a control never keeps a slot that was released.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/SCalExtents.h"

class CMatchViewCtrl;
class DbHelp;
class DnGsClassFactory;
class DnGsDevice;
class DnGsManager;
class DnGsModel;
class DnGsView;
class HilightMarker;
class SelectedMarker;

struct GsPoint {
    int32_t x = 0, y = 0;
};

// One view of a control. The control keeps the slot and forwards painting, resizing and
// navigation to it; the slot keeps the control, so the slot's owner can take it back.
class GsViewSlot {
public:
    enum NavigateMode : int32_t { kZoom = 0, kPan = 1, kOrbit = 2 };

    GsViewSlot();
    ~GsViewSlot();
    GsViewSlot(const GsViewSlot&) = delete;
    GsViewSlot& operator=(const GsViewSlot&) = delete;

    void resize(int32_t width, int32_t height);
    void redraw();
    // Zoom: first.x is the wheel delta. Pan and orbit: first is the current mouse position,
    // second the previous one, in client pixels (y down).
    bool navigate(int32_t mode, GsPoint first, GsPoint second);
    void setHighlightVisible(bool visible);
    void setHilightBoxVisible(bool visible);

    DnGsView* view() const { return mView; }
    DnGsDevice* device() const { return mDevice; }
    SelectedMarker* selectedMarker() const { return mFrame.get(); }
    HilightMarker* hilightMarker() const { return mHighlightBox.get(); }
    CMatchViewCtrl* window() const { return mWindow; }
    void setView(DnGsView* view) { mView = view; }
    void setDevice(DnGsDevice* device) { mDevice = device; }
    void setSelectedMarker(SelectedMarker* marker);
    void setHilightMarker(HilightMarker* marker);
    void setWindow(CMatchViewCtrl* window) { mWindow = window; }

private:
    DnGsView* mView = nullptr;
    DnGsDevice* mDevice = nullptr;
    std::unique_ptr<SelectedMarker> mFrame;
    std::unique_ptr<HilightMarker> mHighlightBox;
    CMatchViewCtrl* mWindow = nullptr;
};

class GsHelp {
public:
    GsHelp();
    virtual ~GsHelp();
    GsHelp(const GsHelp&) = delete;
    GsHelp& operator=(const GsHelp&) = delete;

    bool attach(DbHelp* sampleDrawing, DbHelp* examDrawing);
    // One view of the sample drawing in the single slot.
    bool createView(CMatchViewCtrl* control, const SCalExtents* box, bool addRectangle,
                    bool withFrame, bool withHighlightBox);
    // One view of the exam drawing per control; a null control is skipped.
    bool createViews(const std::vector<CMatchViewCtrl*>& controls,
                     const std::vector<const SCalExtents*>& boxes, bool addRectangles,
                     bool withFrames, bool withHighlightBoxes);
    bool showObject(CMatchViewCtrl* control, DbHelp* drawing, const SCalExtents* box);
    bool showObjectInFirstView(CMatchViewCtrl* control, DbHelp* drawing, const SCalExtents* box);

    DbHelp* sampleDrawing() const { return mSampleDrawing; }
    DbHelp* examDrawing() const { return mExamDrawing; }
    const std::vector<GsViewSlot*>& views() const { return mViews; }
    GsViewSlot* singleView() const { return mSingleView; }
    bool isConnected() const { return mMarkerModel != nullptr; }

    // A top view of the box, 5 percent larger than it (each side at least 1).
    static void fitOf(const SCalExtents& box, double& targetX, double& targetY, double& fieldWidth,
                      double& fieldHeight);
    // Colour index of the match colour of the settings (a Windows colour 0x00BBGGRR).
    static uint16_t matchColourIndex(int windowsColour);

private:
    bool buildView(CMatchViewCtrl* control, const SCalExtents* box, DbHelp* drawing,
                   GsViewSlot* slot, bool withFrame, bool withHighlightBox);
    bool refit(CMatchViewCtrl* control, GsViewSlot* slot, DbHelp* drawing, const SCalExtents* box);
    bool showInSlot(CMatchViewCtrl* control, GsViewSlot* slot, DbHelp* drawing,
                    const SCalExtents* box);
    void addRectangle(DbHelp* drawing, const SCalExtents* box);
    void releaseSlot(GsViewSlot* slot);
    void releaseAll();

    std::vector<GsViewSlot*> mViews;
    GsViewSlot* mSingleView = nullptr;
    DnGsManager* mManager = nullptr;
    DnGsClassFactory* mFactory = nullptr;
    DnGsModel* mDrawingModel = nullptr;
    DnGsModel* mMarkerModel = nullptr;
    DbHelp* mSampleDrawing = nullptr;
    DbHelp* mExamDrawing = nullptr;
    bool mOwnsDrawingModel = false;
};
