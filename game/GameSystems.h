#pragma once

class Engine;
struct AdSettings;

/// Names the game's layers (GameLayers::Apply, from the engine's assets) and adds every engine
/// system the game runs with, in the order their frame work runs: input, the
/// joystick, UI, physics, navigation, animation and the ad network configured by `ads`; and makes
/// each creation batch one save of the store (Data_LoaderController::GroupSavesBy). The game and
/// the scene fuzzer both build their engines with it, so neither can miss a system.
void AddGameSystems(Engine& engine, const AdSettings& ads);
