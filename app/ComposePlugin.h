#pragma once
// Fills core's composition slots (core/Composition.h) with the plug-in's own rule trees,
// result tree, panel, dialogs, reactors and command table. Run once before the first
// context is made: at plug-in load, or by a program that makes a context itself.
void ComposePlugin();
