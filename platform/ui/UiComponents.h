#pragma once

class ComponentRegistry;

/// Registers the UI parts (Canvas, RectTransform, Text, Image, Button).
void RegisterUiComponents(ComponentRegistry& registry);
