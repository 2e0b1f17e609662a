#pragma once
// The application context's document and command reactors on the host's document manager
// and editor. What the reactors do is the composition's (app/ScoreReactors.cpp): it runs
// commands.
class ScoreAppContext;

void AddContextReactors(ScoreAppContext* context);
void RemoveContextReactors(ScoreAppContext* context);
