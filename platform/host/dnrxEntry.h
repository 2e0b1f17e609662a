#pragma once

// What a plug-in module exports and what the host sends to it.
//
// A plug-in is an ELF shared library. It exports, with C linkage:
//   int dnrxEntryPoint(int message, void* packet);   // required
//   int dnrxGetApiVersion();                          // DNRX_DEFINE_API_VERSION() writes it
// The host loads it with dlopen, calls message 1 and unloads it again when the result is
// kDnRxRetError (3). The packet is the module handle for load and unload, the document's
// DnApDocument* for the drawing messages, null otherwise.

namespace DnRx {

enum AppMsgCode : int {
    kNullMsg = 0,
    kInitAppMsg = 1,   // application load
    kUnloadAppMsg = 2, // application unload
    kLoadDwgMsg = 3,   // a drawing was loaded as a document
    kUnloadDwgMsg = 4, // a document is about to close
    kInvkSubrMsg = 5,  // subroutine invocation (the host never sends it)
    kEndMsg = 6,       // 6 to 15: further host messages (the host never sends them)
    kLastMsg = 15,
};

enum AppRetCode : int {
    kRetOK = 0,
    kRetError = 3, // refuses the load: the host unloads the module again
};

} // namespace DnRx

// Interface version of this host; a module built against a different major refuses nothing
// by itself, the host refuses to load it.
#define DNRX_API_VERSION 0x00010000
#define DNRX_API_MAJOR(v) ((v) >> 16)

extern "C" {
typedef int (*DnRxEntryPointFn)(int message, void* packet);
typedef int (*DnRxGetApiVersionFn)();
}

// Place once in the plug-in module (at file scope) to export the interface version.
#define DNRX_DEFINE_API_VERSION()                                                                  \
    extern "C" __attribute__((visibility("default"))) int dnrxGetApiVersion() {                    \
        return DNRX_API_VERSION;                                                                   \
    }
