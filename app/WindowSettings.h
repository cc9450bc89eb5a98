#pragma once
// Joins the game's settings panel to a window, for the desktop and the browser front ends alike.
#include "app/CommandLine.h"
#include "game/persistence/Data_LoaderController.h"
#include "game/persistence/GameSettings.h"
#include "game/presentation/GamePresenter.h"
#include "platform/core/Engine.h"
#include "platform/render/GameWindow.h"

namespace window_settings {

/// Before the first frame: the stored settings, and what the command line asks for this run.
inline void Begin(GamePresenter& presenter, GameWindow& window, const CommandLine& cl) {
  presenter.Panel().Settings() = GameSettings::Load(Data_LoaderController::Store());
  presenter.ForceSymbols(cl.colourSymbols);
  presenter.Panel().SetOpen(cl.showSettings);
  window.SetStatsVisible(presenter.Settings().frameStats);
}

/// After each poll of the window's events: saves changed settings and acts on the pause buttons.
inline void AfterPoll(GamePresenter& presenter, GameWindow& window, Engine& engine) {
  if (presenter.Panel().TakeChanged()) {
    presenter.Settings().Save(Data_LoaderController::Store());
    window.SetStatsVisible(presenter.Settings().frameStats);
  }
  if (presenter.Panel().TakeResume()) window.SetUserPaused(false);
  if (presenter.Panel().TakeRestart()) {
    window.SetUserPaused(false);
    engine.LoadScene("Level1");  // the same level again; no advertisement for a restart
  }
}

}  // namespace window_settings
