/*
 * Turns strings into textures with SDL2_ttf and caches both the opened fonts and the finished
 * textures. Get looks a request up under a key of everything that affects its pixels, and on a
 * miss renders, uploads and stores it. Each use stamps the entry with the current frame; EndFrame
 * advances that counter and erases stale entries, so a pointer from Get is valid only until its
 * entry is dropped.
 */
#include "platform/render/TextCache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/core/FileReader.h"

namespace {

SDL_Color ToSdl(const glm::vec4& c) {
  auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// Uses the clamped sizes and 8-bit colours, so requests that render alike share an entry. The free
// text comes last, where a '|' inside it cannot be mistaken for a separator.
std::string Key(const TextCache::Request& r, int size, int outline) {
  SDL_Color c = ToSdl(r.color), o = ToSdl(r.outlineColor);
  char head[96];
  std::snprintf(head, sizeof head, "%d|%d|%02x%02x%02x%02x|%02x%02x%02x%02x|%d|", size, outline, c.r, c.g,
                c.b, c.a, o.r, o.g, o.b, o.a, r.align);
  return head + r.text;
}

}  // namespace

TextCache::TextCache(std::string path) : fontPath(std::move(path)) {
  // A true result from Read means failure here.
  if (FileReader::Read(fontPath, fontData)) return;
  if (TTF_Init() != 0) return;
  ok = true;
  // Opening one size proves that the data is a usable font.
  TTF_Font* probe = Font(16, 0);
  ok = probe != nullptr;
}

TextCache::~TextCache() {
  entries.clear();
  // Fonts have to be closed before TTF_Quit shuts the library down.
  for (auto& [key, font] : fonts) {
    if (font) TTF_CloseFont(font);
  }
  fonts.clear();
  if (TTF_WasInit()) TTF_Quit();
}

_TTF_Font* TextCache::Font(int pixelSize, int outline) {
  auto key = std::make_pair(pixelSize, outline);
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second;
  // The font keeps reading from fontData, which must therefore stay unchanged while fonts are
  // open; the 1 lets SDL_ttf close the stream itself.
  TTF_Font* font =
      TTF_OpenFontRW(SDL_RWFromConstMem(fontData.data(), static_cast<int>(fontData.size())), 1, pixelSize);
  if (font) {
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    if (outline > 0) TTF_SetFontOutline(font, outline);
  }
  // A failed open is stored as null too, so it is not retried.
  fonts[key] = font;
  return font;
}

glm::ivec2 TextCache::Measure(const std::string& text, int pixelSize) {
  if (!ok || text.empty()) return {0, 0};
  TTF_Font* font = Font(std::clamp(pixelSize, 1, kMaxPixelSize), 0);
  if (!font) return {0, 0};
  int widest = 0, lines = 0;
  size_t start = 0;
  // `<=` counts the empty line after a final newline: "a\n" measures as two lines.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    int w = 0, h = 0;
    if (!line.empty() && TTF_SizeUTF8(font, line.c_str(), &w, &h) == 0) widest = std::max(widest, w);
    ++lines;
    start = end + 1;
  }
  return {widest, lines * TTF_FontLineSkip(font)};
}

const GlTexture* TextCache::Get(const Request& r) {
  if (!ok || r.text.empty()) return nullptr;
  int size = std::clamp(r.pixelSize, 1, kMaxPixelSize);
  int outline = std::clamp(r.outline, 0, size / 2);
  std::string key = Key(r, size, outline);
  auto it = entries.find(key);
  if (it != entries.end()) {
    it->second.lastUsed = frame;
    return &it->second.texture;
  }
  TTF_Font* font = Font(size, 0);
  if (!font) return nullptr;
  TTF_SetFontWrappedAlign(font, r.align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                : r.align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                               : TTF_WRAPPED_ALIGN_CENTER);
  SDL_Surface* fill = TTF_RenderUTF8_Blended_Wrapped(font, r.text.c_str(), ToSdl(r.color), 0);
  if (!fill) return nullptr;
  SDL_Surface* image = fill;
  if (outline > 0) {
    // The outline is a property of the font object, so each thickness has its own.
    TTF_Font* outer = Font(size, outline);
    if (outer) {
      TTF_SetFontWrappedAlign(outer, r.align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                     : r.align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                    : TTF_WRAPPED_ALIGN_CENTER);
      SDL_Surface* back = TTF_RenderUTF8_Blended_Wrapped(outer, r.text.c_str(), ToSdl(r.outlineColor), 0);
      if (back) {
        SDL_SetSurfaceBlendMode(fill, SDL_BLENDMODE_BLEND);
        // The outlined surface is larger by the outline on every side, so the fill moves in by
        // that much to stay centred.
        SDL_Rect at{outline, outline, fill->w, fill->h};
        SDL_BlitSurface(fill, nullptr, back, &at);
        SDL_FreeSurface(fill);
        image = back;
      }
    }
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(image);
  if (!rgba) return nullptr;
  // Stored only after rendering has worked, so a failed request is tried again next time.
  Entry& e = entries[key];
  e.lastUsed = frame;
  if (SDL_MUSTLOCK(rgba)) SDL_LockSurface(rgba);
  // Rows may be padded: copy them tight.
  std::vector<uint8_t> pixels(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h) * 4);
  for (int y = 0; y < rgba->h; ++y) {
    const uint8_t* row =
        static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch);
    std::copy(row, row + rgba->w * 4, pixels.begin() + static_cast<ptrdiff_t>(y) * rgba->w * 4);
  }
  if (SDL_MUSTLOCK(rgba)) SDL_UnlockSurface(rgba);
  e.texture.Upload(rgba->w, rgba->h, pixels.data(), true);
  SDL_FreeSurface(rgba);
  return &e.texture;
}

void TextCache::EndFrame() {
  ++frame;
  for (auto it = entries.begin(); it != entries.end();) {
    // An entry last used in frame 10 goes when the counter reaches 131.
    if (frame - it->second.lastUsed > kKeepFrames)
      it = entries.erase(it);
    else
      ++it;
  }
}
