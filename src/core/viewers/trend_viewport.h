#pragma once

// The visible part of a sensor trend: a lander-time range and a value
// range.  The time range zooms about an anchor and pans within the data;
// the value range either follows the visible readings (the default) or is
// set by the user's own zoom and pan.  New data keeps the view on the end
// when the view showed the end.

namespace taviron {

class TrendViewport {
 public:
  // Narrowest time range shown, in seconds.
  static constexpr double kMinTimeSpan = 1.0;

  bool HasData() const { return hasData_; }
  // The data's earliest and latest time; the view is fitted on the first
  // call and kept inside the data afterwards.
  void SetExtent(double tmin, double tmax);
  // After new data: a view of the whole file keeps showing the whole file,
  // a view that showed the end moves on with the end (same span), any
  // other view stays.
  void Extend(double tmin, double tmax);
  void Reset();

  // The whole file, values fitted to the readings.
  void ShowAll();

  double T0() const { return t0_; }
  double T1() const { return t1_; }
  double TimeSpan() const { return t1_ - t0_; }
  bool ShowsEnd() const;
  bool ShowsAll() const;

  // factor > 1 zooms in, < 1 zooms out; the anchor time keeps its place.
  void ZoomTime(double anchor, double factor);
  void PanTime(double seconds);

  // Values: automatic (fitted to the visible readings) until the user
  // zooms or pans them.
  bool AutoValues() const { return autoValues_; }
  double V0() const { return v0_; }
  double V1() const { return v1_; }
  // Switches to a fixed value range.
  void SetValues(double v0, double v1);
  void ZoomValues(double anchor, double factor);
  void PanValues(double delta);
  void SetAutoValues() { autoValues_ = true; }

 private:
  // The padded extent: at least kMinTimeSpan wide.
  double Lo() const;
  double Hi() const;
  void Clamp();

  bool hasData_ = false;
  double tmin_ = 0, tmax_ = 0;
  double t0_ = 0, t1_ = kMinTimeSpan;
  bool autoValues_ = true;
  double v0_ = 0, v1_ = 1;
};

}  // namespace taviron
