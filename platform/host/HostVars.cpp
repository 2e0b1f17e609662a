// System variables: the host's own, then the header variables of the current drawing.

#include <cstring>

#include "platform/host/HostInternal.h"
#include "platform/host/dned.h"

namespace HostImpl {

// Host variables and their values at start-up. SAVETIME is the automatic-save interval in
// minutes (0 = off); FILEDIA 1 lets file commands show their dialog; CMDECHO 1 echoes the
// input of commands run by commands.
void initVariables(State& s) {
    // Stores or replaces a short variable. The type set here is the one setVar later holds the
    // variable to.
    auto shortVar = [&](const char* name, int16_t v) {
        DnResBuf rb;
        rb.restype = kDnRtShort;
        rb.resval.rint = v;
        s.vars[name] = rb;
    };
    shortVar("SAVETIME", 10);
    shortVar("FILEDIA", 1);
    shortVar("CMDECHO", 1);
    // The stored 0 is not what getVar reports: computedVar is asked first and answers from the
    // command frames.
    shortVar("CMDACTIVE", 0);
    // The names must be in the bare upper-case form that bareName gives, or setVar would not find
    // them here.
    s.readOnlyVars = {"CMDACTIVE", "DWGNAME", "DWGPREFIX", "PRODUCT", "VERSION"};
}

// Each value goes through dnResBufRelease before the map drops it, since a value may hold a text
// of its own.
void releaseVariables(State& s) {
    for (auto& [name, rb] : s.vars)
        dnResBufRelease(rb);
    s.vars.clear();
}

namespace {

// Gives the form used as key everywhere here: "$clayer" becomes "CLAYER". Null becomes an empty
// name, which getVar and setVar reject.
std::string bareName(const char* name) {
    std::string n = upper(trim(name ? name : ""));
    if (!n.empty() && n[0] == '$')
        n.erase(0, 1);
    return n;
}

// Works out values that are not stored. False means the name is not one of these, or that no
// drawing is open for a DWG name; getVar then goes on to its other sources. The host must be
// running, as the state is used unchecked.
bool computedVar(const std::string& n, DnResBuf* out) {
    State* s = state();
    Document* d = currentDocument();
    std::string text;
    if (n == "DWGNAME" || n == "DWGPREFIX") {
        if (!d)
            return false;
        // For "/home/a/plan.dwg" DWGNAME is "plan.dwg" and DWGPREFIX is "/home/a/", slash
        // included. A path without a slash is all name, with an empty prefix.
        std::string p = d->mPath;
        size_t slash = p.rfind('/');
        text = n == "DWGNAME"
                   ? (slash == std::string::npos ? p : p.substr(slash + 1))
                   : (slash == std::string::npos ? std::string() : p.substr(0, slash + 1));
    } else if (n == "PRODUCT") {
        text = "DRAFTEON";
    } else if (n == "VERSION") {
        text = s->options.version;
    } else if (n == "CMDACTIVE") {
        out->restype = kDnRtShort;
        out->resval.rint = s->frames.empty() ? 0 : 1;
        return true;
    } else {
        return false;
    }
    dnResBufSetText(*out, text.c_str());
    return true;
}

// Names the host answers for itself, stored or computed. setVar passes only other names on to the
// drawing's header.
bool isHostVar(const std::string& n) {
    State* s = state();
    return s->vars.count(n) || n == "DWGNAME" || n == "DWGPREFIX" || n == "PRODUCT" ||
           n == "VERSION";
}

} // namespace
} // namespace HostImpl

using namespace HostImpl;

// Asks the computed variables, then the stored ones, then the current drawing's header, so a host
// variable hides a header variable of the same name. kDnRtError means a stopped host or a null
// argument; kDnRtReject means no value was found.
static int getVar(const char* name, DnResBuf* result) {
    State* s = state();
    if (!s || !result || !name)
        return kDnRtError;
    std::string n = bareName(name);
    if (n.empty())
        return kDnRtReject;
    DnResBuf tmp;
    if (computedVar(n, &tmp)) {
        *result = tmp; // takes over the text
        return kDnRtNorm;
    }
    auto it = s->vars.find(n);
    if (it != s->vars.end()) {
        // Copied rather than assigned, so that the caller's buffer does not share a text with the
        // value kept in the map.
        DnResBuf copy;
        dnResBufCopy(copy, it->second);
        *result = copy;
        return kDnRtNorm;
    }
    Document* d = currentDocument();
    if (!d)
        return kDnRtReject;
    DnResBuf out;
    if (d->database()->getHeaderVar(n, out) != Dn::eOk)
        return kDnRtReject;
    *result = out;
    return kDnRtNorm;
}

static int setVar(const char* name, const DnResBuf* value) {
    State* s = state();
    if (!s || !value || !name)
        return kDnRtError;
    std::string n = bareName(name);
    if (n.empty())
        return kDnRtReject;
    bool ok = false;
    auto it = s->vars.find(n);
    // Tested before the stored variables because CMDACTIVE is in both sets and would otherwise
    // accept a short.
    if (s->readOnlyVars.count(n)) {
        ok = false;
    } else if (it != s->vars.end()) {
        DnResBuf& cur = it->second;
        if (cur.restype == kDnRtShort &&
            (value->restype == kDnRtShort || value->restype == kDnRtLong)) {
            // The value is widened and checked before it is narrowed to 16 bits; unchecked, a long
            // 65546 would be stored as 10. The range is 0 to 32767, and 0 to 1 for FILEDIA and
            // CMDECHO.
            long v = value->restype == kDnRtShort ? value->resval.rint : value->resval.rlong;
            ok = v >= -32768 && v <= 32767 && v >= 0 &&
                 (n != "FILEDIA" && n != "CMDECHO" ? true : v <= 1);
            if (ok)
                cur.resval.rint = int16_t(v);
        } else if (cur.restype == value->restype) {
            dnResBufCopy(cur, *value);
            ok = true;
        }
    } else if (!isHostVar(n)) {
        Document* d = currentDocument();
        DnResBuf existing;
        // The present value is read only to learn the variable's type; a name the header does not
        // know is rejected.
        if (d && d->database()->getHeaderVar(n, existing) == Dn::eOk) {
            // The header keeps its type: a short may be given as a long and back.
            DnResBuf v;
            // The conversion changes type and value, so it works on a copy and the caller's buffer
            // stays as given.
            dnResBufCopy(v, *value);
            // A long 3 for a short variable becomes a short 3. A long 40000 does not fit, keeps
            // its type and fails the type comparison below.
            if (existing.restype == kDnRtShort && v.restype == kDnRtLong &&
                v.resval.rlong >= -32768 && v.resval.rlong <= 32767) {
                int32_t l = v.resval.rlong;
                v.restype = kDnRtShort;
                v.resval.rint = int16_t(l);
            } else if (existing.restype == kDnRtLong && v.restype == kDnRtShort) {
                int16_t i = v.resval.rint;
                v.restype = kDnRtLong;
                // Angle and real differ here only in their type mark, so the next two cases leave
                // the number as it is.
                v.resval.rlong = i;
            } else if (existing.restype == kDnRtAngle && v.restype == kDnRtReal) {
                v.restype = kDnRtAngle;
            } else if (existing.restype == kDnRtReal && v.restype == kDnRtAngle) {
                v.restype = kDnRtReal;
            }
            ok = v.restype == existing.restype && d->database()->setHeaderVar(n, v) == Dn::eOk;
            dnResBufRelease(v);
        }
        dnResBufRelease(existing);
    }
    // Reactors hear of rejected settings too, with ok false, but not of calls turned back above
    // for a null or empty argument. They run after the value is stored, so one that reads the
    // variable gets the new value.
    forEachEditorReactor([&](DnEditorReactor* r) { r->sysVarChanged(n.c_str(), ok); });
    return ok ? kDnRtNorm : kDnRtReject;
}

// The lambda captures the arguments by reference; its result is returned from here, so the call
// has finished before they go.
int dnedGetVar(const char* name, DnResBuf* result) {
    return callOnMain([&] { return getVar(name, result); });
}

int dnedSetVar(const char* name, const DnResBuf* value) {
    return callOnMain([&] { return setVar(name, value); });
}
