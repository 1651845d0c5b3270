#pragma once

// Forms laid out in twips (1/1440 inch), at any size.  Every window is
// drawn at the View zoom, one factor for the whole workstation kept in the
// settings, times the window's own fit: a window that can be resized scales
// its whole form to the window, positions and fonts alike, so the layout
// keeps its proportions.  Controls placed with these helpers remember their
// twips and their font's point size, and ApplyTwips sets them again when
// the zoom or the fit changes.

#include <QFont>
#include <QLabel>
#include <QWidget>

namespace taviron {

// The zoom steps of the View menu.
inline constexpr double kZoomSteps[] = {0.75, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0};
inline constexpr double kMinimumZoom = 0.75;
inline constexpr double kMaximumZoom = 2.0;

double ViewZoom();
// A size in pixels at 100 %, at the View zoom (the size a window laid out
// by layouts asks for).
QSize ZoomedSize(int width, int height);
// Clamped to the steps' range; the windows are not told (the main window
// applies the zoom to each).
void SetViewZoom(double zoom);
// The smallest point size the forms use for text (the spectrum graph's axis
// labels are 6 points).
inline constexpr double kSmallestFormPoints = 6.0;
// The zoom at which the smallest text of the forms is at least as large as
// the application's normal font: forms whose smallest text is
// `smallestFormPoints` and an application font of `applicationPoints`.
double DefaultViewZoom(double applicationPoints, double smallestFormPoints = kSmallestFormPoints);
// The step after (+1) or before (-1) `zoom`.
double NextZoomStep(double zoom, int direction);

// The scale a widget is drawn at: the View zoom times the fit of the window
// it stands in.
double DrawScale(const QWidget* w);
// The fit of a window that scales its form to its size (1 for the others).
void SetFitScale(QWidget* window, double fit);
double FitScale(const QWidget* window);

// Twips to pixels at a widget's logical DPI and draw scale.
int TwipsToPixelsX(const QWidget* w, double twips);
int TwipsToPixelsY(const QWidget* w, double twips);
double PixelsToTwipsX(const QWidget* w, int pixels);

// Places `w` at (left, top) with the given size, in twips; remembered.
void PlaceTwips(QWidget* w, int left, int top, int width, int height);
// Places `w` at (left, top) in twips at the size its content asks for;
// remembered.
void MoveTwips(QWidget* w, int left, int top);
// A fixed size in twips; remembered.
void SetFixedSizeTwips(QWidget* w, double width, double height);
// Sets `font` at its point size times the draw scale; the point size is
// remembered.  Children that set no font of their own follow it.
void SetScaledFont(QWidget* w, const QFont& font);
// The font `w` was given with SetScaledFont, at its own point size.
QFont BaseFont(const QWidget* w);
// A plain-text label of `parent` placed in twips (height 270 twips, one line).
QLabel* AddTwipsLabel(QWidget* parent, int left, int top, int width, const QString& text,
                      const char* name = nullptr);

// Sets the remembered fonts and twips of `root` and of everything in it at
// their present draw scale.
void ApplyTwips(QWidget* root);

}  // namespace taviron
