#pragma once

// The note by which a module names the build it belongs to: an ELF note of the owner
// "DRAFTEON" and type 1 whose text is the build's identity. It lies in the module file's note
// segment, so the host reads it from the file before any code of the module runs (a module of
// another build may not survive its own start against this host's libraries).

#define DNRX_BUILD_NOTE_OWNER "DRAFTEON"
#define DNRX_BUILD_NOTE_TYPE 1
#define DNRX_BUILD_NOTE_TEXT(x) #x
#define DNRX_BUILD_NOTE_NUMBER(x) DNRX_BUILD_NOTE_TEXT(x)

// Place once in a module (at file scope) with the identity as a string literal.
#define DNRX_BUILD_NOTE(identity)                                                                  \
    __asm__(".pushsection .note.drafteon.build,\"a\",@note\n"                                      \
            ".balign 4\n"                                                                          \
            ".long 2f - 1f\n"                                                                      \
            ".long 4f - 3f\n"                                                                      \
            ".long " DNRX_BUILD_NOTE_NUMBER(                                                       \
                DNRX_BUILD_NOTE_TYPE) "\n"                                                         \
                                      "1: .asciz \"" DNRX_BUILD_NOTE_OWNER "\"\n"                  \
                                      "2: .balign 4\n"                                             \
                                      "3: .asciz \"" identity "\"\n"                               \
                                      "4: .balign 4\n"                                             \
                                      ".popsection\n");
