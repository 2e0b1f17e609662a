#pragma once

// Where the editor's interactive input comes from and where its output goes. Headless, the
// script interaction answers prompts from script lines and a queue of answers; a drawing
// window implements the same interface with its command line, mouse and screen.

#include <string>

#include "platform/ge/DnGePoint3d.h"

struct DnEdPrompt {
    enum Kind {
        kCommand, // idle: the next command input
        kText,    // a token: ended by a blank or the line end
        kLine,    // a whole line (texts with blanks, file names)
        kPoint,   // a point (a window may answer with a picked point)
        kSelect,  // one selection round (window, crossing, handles, Enter)
        kDrag,    // a jig's point
    };
    Kind kind = kText;
    std::string text; // the prompt as shown
};

struct DnEdInput {
    enum Kind {
        kTextInput,  // text typed (Enter alone gives an empty text)
        kPointInput, // a point picked on screen
        kCancel,     // cancelled, or no input left
    };
    Kind kind = kCancel;
    std::string text;
    DnGePoint3d point;
    bool endOfInput = false; // with kCancel: nothing was left to answer with
};

class DnEdInteraction {
public:
    virtual ~DnEdInteraction() = default;
    // The next input for a prompt. Never blocks for a person when headless: no input left
    // is kCancel.
    virtual DnEdInput nextInput(const DnEdPrompt& prompt) = 0;
    // Text for the command line (prompts, echo, printed text, modal transcripts).
    virtual void print(const std::string& utf8) = 0;
};
