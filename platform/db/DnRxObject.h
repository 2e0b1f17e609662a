#pragma once

// Run-time class records: every database object knows its class, the class's DXF name
// ("LINE", "LAYER", ...) and its parent, so kind tests follow the class tree
// (a line is a curve is an entity is an object).

class DnRxClass {
public:
    DnRxClass(const char* name, const char* dxfName, const DnRxClass* parent)
        : mName(name), mDxfName(dxfName), mParent(parent) {}
    DnRxClass(const DnRxClass&) = delete;
    DnRxClass& operator=(const DnRxClass&) = delete;

    const char* name() const { return mName; }
    // DXF name of the class; empty for abstract classes ("DnDbCurve").
    const char* dxfName() const { return mDxfName; }
    const DnRxClass* myParent() const { return mParent; }
    bool isDerivedFrom(const DnRxClass* other) const {
        for (const DnRxClass* c = this; c; c = c->mParent)
            if (c == other)
                return true;
        return false;
    }

private:
    const char* mName;
    const char* mDxfName;
    const DnRxClass* mParent;
};

class DnRxObject {
public:
    virtual ~DnRxObject() = default;
    static const DnRxClass* desc();
    virtual const DnRxClass* isA() const { return desc(); }
    bool isKindOf(const DnRxClass* c) const { return c && isA()->isDerivedFrom(c); }
};

// In a class body:   DNRX_DECLARE_MEMBERS(DnDbLine);
// In its .cpp file:  DNRX_DEFINE_MEMBERS(DnDbLine, DnDbCurve, "LINE")
// Then DnDbLine::desc(), obj->isA(), obj->isKindOf(DnDbLine::desc()), DnDbLine::cast(obj)
// (null when obj is null or not of the kind).
#define DNRX_DECLARE_MEMBERS(Cls)                                                                  \
public:                                                                                            \
    static const DnRxClass* desc();                                                                \
    const DnRxClass* isA() const override;                                                         \
    static Cls* cast(DnRxObject* o) {                                                              \
        return o && o->isKindOf(desc()) ? static_cast<Cls*>(o) : nullptr;                          \
    }                                                                                              \
    static const Cls* cast(const DnRxObject* o) {                                                  \
        return o && o->isKindOf(desc()) ? static_cast<const Cls*>(o) : nullptr;                    \
    }

#define DNRX_DEFINE_MEMBERS(Cls, Parent, DxfName)                                                  \
    const DnRxClass* Cls::desc() {                                                                 \
        static const DnRxClass c(#Cls, DxfName, Parent::desc());                                   \
        return &c;                                                                                 \
    }                                                                                              \
    const DnRxClass* Cls::isA() const {                                                            \
        return desc();                                                                             \
    }
