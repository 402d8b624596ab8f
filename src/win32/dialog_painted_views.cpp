// The controls that have no window of their own: pictures, shapes, bevels
// and gauges are drawn by their parent, under its windowed controls, and
// take their clicks from it.
#include <algorithm>
#include <cmath>

#include "win32/dialog_controls.h"
#include "win32/picture_bitmap.h"
#include "win32/wide_text.h"

namespace qm::platform::win32 {
namespace {

// A control drawn by its parent rather than owning a window: it reports itself painted and not
// focusable, creates nothing, and asks its container to repaint when the text from Look, its
// bounds or its visibility change.
class PaintedView : public ControlView {
 public:
  using ControlView::ControlView;
  bool Painted() const override { return true; }
  bool Focusable() const override { return false; }
  void CreateWindowFor(HWND) override {}
  void Apply() override {
    // Drawn again only when what it shows changed.
    const std::string look = Look() + "|" + std::to_string(bounds.left) + "," +
                             std::to_string(bounds.top) + "," + std::to_string(bounds.right) + "," +
                             std::to_string(bounds.bottom) + "|" + std::to_string(VisibleInModel());
    // Returning here keeps a refresh that changed nothing from forcing the parent to repaint.
    if (look == look_) return;
    look_ = look;
    // Both the area drawn last time and the new bounds are invalidated, so a moved or resized
    // control leaves no trace at its old place; drawn_ starts empty, so the first call only
    // repaints the new bounds.
    dialog_.InvalidateArea(model_, drawn_);
    dialog_.InvalidateArea(model_, bounds);
    drawn_ = bounds;
  }
  void Mouse(UINT message, POINT) override {
    // Pictures are clicked; a shape takes the release of either button.
    const bool picture = !model_.Is("TShape") && !model_.Is("TBevel") && !model_.Is("TGauge");
    if ((picture && message == WM_LBUTTONUP) ||
        (model_.Is("TShape") && (message == WM_LBUTTONUP || message == WM_RBUTTONUP))) {
      dialog_.Report([this](DialogEvents& e) { e.Click(model_); });
    }
  }

 protected:
  // The properties that decide the drawing, as one text.
  virtual std::string Look() = 0;
  // Each named value is followed by "|", with a missing property as empty text; the separator
  // keeps "1","23" apart from "12","3" when looks are compared.
  std::string Props(std::initializer_list<std::string_view> names) const {
    std::string text;
    for (std::string_view name : names) text += model_.Get(name).value_or("") + "|";
    return text;
  }

 private:
  // The last look-and-bounds text, compared in Apply.
  std::string look_;
  // Bounds as last invalidated, so the old area is repainted after a move.
  RECT drawn_{};
};

// Shows the image decoded from the component's picture data at natural size, stretched, or fitted
// proportionally, optionally centred in its bounds.
class PictureView : public PaintedView {
 public:
  using PaintedView::PaintedView;
  void Apply() override {
    const std::string bytes = PictureBytes(model_, "Picture.Data");
    // The bitmap is rebuilt only when the raw bytes differ, and generation_ counts rebuilds so
    // Look changes without carrying the bytes.
    if (bytes != bytes_) {
      bytes_ = bytes;
      picture_ = PictureBitmap(bytes);
      ++generation_;
    }
    // An auto-sized picture takes the picture's own size.
    if (picture_ && model_.Has("AutoSize") && model_.Flag("AutoSize")) {
      bounds.right = bounds.left + picture_.Width();
      bounds.bottom = bounds.top + picture_.Height();
    }
    PaintedView::Apply();
  }
  void Paint(HDC dc) override {
    if (!picture_) return;
    const LONG width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    LONG w = picture_.Width(), h = picture_.Height();
    const bool stretch = model_.Flag("Stretch");
    const bool proportional = IsTrueFlag(model_, "Proportional");
    // Scaling happens with Stretch, or with Proportional when the picture is larger than the
    // bounds in either direction; a smaller picture with only Proportional keeps its natural size.
    if (stretch || (proportional && (w > width || h > height))) {
      if (proportional && w > 0 && h > 0) {
        // Example: bounds 100x50, picture 200x200, proportional: ratio min(0.5, 0.25) = 0.25 gives
        // 50x50, and Center then shifts it right by (100-50)/2 = 25. The max with 1 keeps a tiny
        // ratio from giving an empty target.
        const double ratio =
            std::min(static_cast<double>(width) / w, static_cast<double>(height) / h);
        w = std::max<LONG>(1, std::lround(w * ratio));
        h = std::max<LONG>(1, std::lround(h * ratio));
      } else {
        // Stretch without Proportional fills the bounds exactly, whatever the picture's shape.
        w = width;
        h = height;
      }
    }
    RECT target = {bounds.left, bounds.top, bounds.left + w, bounds.top + h};
    if (IsTrueFlag(model_, "Center")) OffsetRect(&target, (width - w) / 2, (height - h) / 2);
    picture_.Draw(dc, target);
  }

 protected:
  std::string Look() override {
    return std::to_string(generation_) + Props({"Stretch", "Center", "Proportional"});
  }

 private:
  std::string bytes_;
  PictureBitmap picture_;
  int generation_ = 0;
};

// Unknown or missing style names draw a solid pen.
int PenStyle(std::string_view style) {
  if (style == "psDash") return PS_DASH;
  if (style == "psDot") return PS_DOT;
  if (style == "psDashDot") return PS_DASHDOT;
  if (style == "psDashDotDot") return PS_DASHDOTDOT;
  if (style == "psClear") return PS_NULL;
  if (style == "psInsideFrame") return PS_INSIDEFRAME;
  return PS_SOLID;
}

class ShapeView : public PaintedView {
 public:
  using PaintedView::PaintedView;
  void Paint(HDC dc) override {
    // The width is held between 0 and 100 so a wild value cannot ask GDI for a huge pen.
    const int penWidth = static_cast<int>(std::clamp<int64_t>(model_.Int("Pen.Width"), 0, 100));
    HPEN pen = CreatePen(PenStyle(model_.Str("Pen.Style")), penWidth,
                         ColorValue(model_.Int("Pen.Color"), 0));
    const std::string brushStyle = model_.Str("Brush.Style");
    // A clear brush is the stock hollow brush, which is not deleted at the end; every other style
    // fills with Brush.Color.
    HBRUSH brush =
        brushStyle == "bsClear"
            ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))
            : CreateSolidBrush(ColorValue(model_.Int("Brush.Color"), RGB(255, 255, 255)));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    RECT r = bounds;
    const int half = penWidth / 2;
    // Moving each edge in by half the pen width keeps a thick outline inside the bounds; a pen of
    // 4 insets by 2 on every side.
    InflateRect(&r, -half, -half);
    const std::string shape = model_.Str("Shape");
    // Squares and circles take the smaller side, centred.
    if (shape == "stSquare" || shape == "stRoundSquare" || shape == "stCircle") {
      // Example: a 100x60 inner rectangle gives a side of 60, with left moved in by 20 and top
      // unchanged.
      const LONG side = std::min(r.right - r.left, r.bottom - r.top);
      r.left += (r.right - r.left - side) / 2;
      r.top += (r.bottom - r.top - side) / 2;
      r.right = r.left + side;
      r.bottom = r.top + side;
    }
    if (shape == "stEllipse" || shape == "stCircle") {
      // GDI leaves out the right and bottom edges of the box given to these calls, hence the added
      // pixel.
      Ellipse(dc, r.left, r.top, r.right + 1, r.bottom + 1);
    } else if (shape == "stRoundRect" || shape == "stRoundSquare") {
      // Corners are a quarter of the smaller side: 60 gives 15.
      const LONG corner = std::min(r.right - r.left, r.bottom - r.top) / 4;
      RoundRect(dc, r.left, r.top, r.right + 1, r.bottom + 1, corner, corner);
    } else {
      // The added pixel is 1 with no pen or an even width and 0 with an odd width, so a pen of 3
      // adds none.
      Rectangle(dc, r.left, r.top, r.right + (penWidth ? 1 - penWidth % 2 : 1),
                r.bottom + (penWidth ? 1 - penWidth % 2 : 1));
    }
    // The original objects go back into the DC before the pen and brush are deleted, as a GDI
    // object still selected must not be deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    if (brushStyle != "bsClear") DeleteObject(brush);
  }

 protected:
  std::string Look() override {
    return Props({"Shape", "Pen.Color", "Pen.Width", "Pen.Style", "Brush.Color", "Brush.Style"});
  }
};

class BevelView : public PaintedView {
 public:
  using PaintedView::PaintedView;
  void Paint(HDC dc) override {
    // Raised draws the light strip first (the outer one for top and left lines) and the dark one
    // second; any other Style swaps them.
    const bool raised = model_.Str("Style") == "bsRaised";
    const COLORREF dark = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF first = raised ? light : dark, second = raised ? dark : light;
    const RECT& b = bounds;
    auto line = [&](LONG x1, LONG y1, LONG x2, LONG y2, COLORREF color) {
      RECT r = {x1, y1, x2, y2};
      // Strips use the dialog's cached brushes, so nothing is freed here.
      FillRect(dc, &r, dialog_.Brush(color));
    };
    const std::string shape = model_.Str("Shape");
    if (shape == "bsTopLine") {
      line(b.left, b.top, b.right, b.top + 1, first);
      line(b.left, b.top + 1, b.right, b.top + 2, second);
    } else if (shape == "bsBottomLine") {
      line(b.left, b.bottom - 2, b.right, b.bottom - 1, first);
      line(b.left, b.bottom - 1, b.right, b.bottom, second);
    } else if (shape == "bsLeftLine") {
      line(b.left, b.top, b.left + 1, b.bottom, first);
      line(b.left + 1, b.top, b.left + 2, b.bottom, second);
    } else if (shape == "bsRightLine") {
      line(b.right - 2, b.top, b.right - 1, b.bottom, first);
      line(b.right - 1, b.top, b.right, b.bottom, second);
    } else if (shape == "bsBox") {
      RECT r = b;
      DrawEdge(dc, &r, raised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    } else if (shape == "bsFrame") {
      RECT r = b;
      DrawEdge(dc, &r, raised ? EDGE_BUMP : EDGE_ETCHED, BF_RECT);
    }
  }

 protected:
  std::string Look() override { return Props({"Shape", "Style"}); }
};

class GaugeView : public PaintedView {
 public:
  using PaintedView::PaintedView;
  void Paint(HDC dc) override {
    RECT r = bounds;
    // A single border is a one-pixel black frame, and the gauge area shrinks by one pixel on each
    // side inside it.
    if (model_.Str("BorderStyle") == "bsSingle") {
      FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      InflateRect(&r, -1, -1);
    }
    const COLORREF back = ColorValue(model_.Int("BackColor"), RGB(255, 255, 255));
    const COLORREF fore = ColorValue(model_.Int("ForeColor"), 0);
    FillRect(dc, &r, dialog_.Brush(back));
    const int64_t minimum = model_.Int("MinValue"), maximum = model_.Int("MaxValue");
    // Progress is held between the limits whichever is larger; when MaxValue is not above MinValue
    // the part is 0. Example: Min 0, Max 200, Progress 50 gives 0.25, so a 100-pixel horizontal
    // bar fills 25 pixels and the text reads 25%.
    const int64_t progress =
        std::clamp(model_.Int("Progress"), std::min(minimum, maximum), std::max(minimum, maximum));
    const double part = maximum > minimum ? static_cast<double>(progress - minimum) /
                                                static_cast<double>(maximum - minimum)
                                          : 0.0;
    const std::string kind = model_.Str("Kind");
    const LONG width = r.right - r.left, height = r.bottom - r.top;
    if (kind == "gkHorizontalBar") {
      RECT bar = {r.left, r.top, r.left + std::lround(width * part), r.bottom};
      FillRect(dc, &bar, dialog_.Brush(fore));
    } else if (kind == "gkVerticalBar") {
      // The vertical bar grows upward from the bottom edge.
      RECT bar = {r.left, r.bottom - std::lround(height * part), r.right, r.bottom};
      FillRect(dc, &bar, dialog_.Brush(fore));
    } else if (kind == "gkPie" || kind == "gkNeedle") {
      // A pie sweeps a full turn for part 1 and is centred; a needle sweeps half a turn and pivots
      // at the middle of the bottom edge with the full height as radius.
      const double angle = 3.14159265358979 * (kind == "gkPie" ? 2 * part : part);
      const LONG cx = (r.left + r.right) / 2,
                 cy = kind == "gkPie" ? (r.top + r.bottom) / 2 : r.bottom;
      const LONG rx = width / 2, ry = kind == "gkPie" ? height / 2 : height;
      HGDIOBJ oldBrush = SelectObject(dc, dialog_.Brush(fore));
      // The pie runs from the top centre to the point the angle gives; at part 0 nothing is drawn.
      if (kind == "gkPie" && part > 0) {
        Pie(dc, r.left, r.top, r.right, r.bottom, cx, r.top, cx + std::lround(rx * std::sin(angle)),
            cy - std::lround(ry * std::cos(angle)));
      } else if (kind == "gkNeedle") {
        MoveToEx(dc, cx, cy, nullptr);
        // The needle points to the left end of the base at part 0, straight up at 0.5 and to the
        // right end at 1.
        LineTo(dc, cx - std::lround(rx * std::cos(angle)), cy - std::lround(ry * std::sin(angle)));
      }
      SelectObject(dc, oldBrush);
    }
    if (!model_.Flag("ShowText")) return;
    // The text is the rounded share of the range, not Progress itself, centred on the area inside
    // any border.
    const std::wstring text = std::to_wstring(std::lround(part * 100)) + L"%";
    HGDIOBJ previous = SelectObject(dc, dialog_.FontOf(model_));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, dialog_.FontColorOf(model_));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, previous);
  }

 protected:
  std::string Look() override {
    return Props({"Kind", "MinValue", "MaxValue", "Progress", "BackColor", "ForeColor", "ShowText",
                  "BorderStyle", "Font.Color"});
  }
};

}  // namespace

// Chooses the view by class; anything that is not a shape, bevel or gauge is drawn as a picture.
std::unique_ptr<ControlView> MakePaintedView(Win32DialogWindow& dialog, Component& c) {
  if (c.Is("TShape")) return std::make_unique<ShapeView>(dialog, c);
  if (c.Is("TBevel")) return std::make_unique<BevelView>(dialog, c);
  if (c.Is("TGauge")) return std::make_unique<GaugeView>(dialog, c);
  return std::make_unique<PictureView>(dialog, c);
}

}  // namespace qm::platform::win32
