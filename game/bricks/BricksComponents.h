#pragma once

class ComponentRegistry;

/// Registers the bricks parts (ColorsController, Brick, BricksField, PlayerInventory, StairsTrigger).
void RegisterBricksComponents(ComponentRegistry& registry);
