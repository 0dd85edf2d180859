#pragma once
// Pictures of the sample course, painted with Qt without a window: class tiles, tile animation frames,
// skin pictures, feedback animation frames and the official-account code. Writing a name needs Qt's
// fonts, so the program needs its application object (QGuiApplication) for those. Every function returns
// encoded file bytes (PNG unless named otherwise).

#include <cstdint>
#include <string>

#include <QRectF>

namespace server {

// A class tile: a corner of a board with a few stones, in a colour picked by seed, and the class's name
// written in the light band on its left, as a real course's artwork names its class (no name: the band
// stays empty).
std::string classTilePng(int seed, const std::string& name = {}, int width = 258, int height = 178);
// Frame index of count of an animated tile: stones appear one a frame; the name stays on every frame.
std::string tileAnimationFramePng(int seed, int index, int count, const std::string& name = {}, int width = 258,
                                  int height = 178);
// Where a tile of the given size writes its name (the light band on its left).
QRectF tileNameBand(int width, int height);
// A plain skin picture: a rounded panel in the colour (ARGB) with a light border.
std::string skinPanelPng(std::uint32_t argb, int width, int height);
// A feedback frame: a tick (right) or a cross (wrong) that grows and turns with the frame number.
std::string feedbackFramePng(bool right, int set, int frame, int frames);
// The official account's code: a square pattern of black modules on white, as a JPEG.
std::string officialCodeJpeg(int size = 258);

}  // namespace server
