#pragma once
// The application context's document and command reactors on the host's document manager
// and editor.
class ScoreAppContext;

void AddContextReactors(ScoreAppContext* context);
void RemoveContextReactors(ScoreAppContext* context);
