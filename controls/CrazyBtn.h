// TCrazyBtn: the flat, hover-highlighting button of every window of the
// program, with radio groups, a drop-target look and a drag between buttons.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

class TCrazyBtn : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool Raised READ Raised WRITE setRaised)
  Q_PROPERTY(bool AcceptFocus READ AcceptFocus WRITE setAcceptFocus)
  Q_PROPERTY(QColor HiColor READ HiColor WRITE setHiColor)
  Q_PROPERTY(QColor DownColor READ DownColor WRITE setDownColor)
  Q_PROPERTY(QColor FontColor READ FontColor WRITE setFontColor)
  Q_PROPERTY(bool CanDrag READ CanDrag WRITE setCanDrag)
  Q_PROPERTY(int GroupIndex READ GroupIndex WRITE setGroupIndex)
  Q_PROPERTY(bool Down READ Down WRITE setDown)
  Q_PROPERTY(bool DragAccept READ DragAccept WRITE setDragAccept)
  Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
  Q_PROPERTY(int BevelWidth READ BevelWidth WRITE setBevelWidth)
  Q_PROPERTY(QColor Color READ Color WRITE setColor)
  Q_PROPERTY(int Tag READ Tag WRITE setTag)

 public:
  // Bevel of the outer or inner frame.
  enum class TBevelCut { None, Lowered, Raised };
  Q_ENUM(TBevelCut)
  // None: no line around the button; Single: a one-pixel line.
  enum class TBorderStyle { None, Single };
  Q_ENUM(TBorderStyle)
  // The phase of a drag over a target button, as OnDragOver reports it.
  enum class DragState { Enter, Leave, Over };
  Q_ENUM(DragState)

  // Starts 75 x 25, raised, not down, group 0, taking focus on a press.
  // owner: the object whose buttons form the radio groups of this one; when
  // null, the button's top-level window is its owner.
  explicit TCrazyBtn(QWidget* parent = nullptr, QObject* owner = nullptr);
  ~TCrazyBtn() override;

  QObject* Owner() const;  // the explicit owner, else window()
  void setOwner(QObject* owner);

  // Properties. Setters do nothing when the value is unchanged (GroupIndex
  // always stores).
  bool Raised() const { return FNormalBevel == TBevelCut::Raised; }
  void setRaised(bool value);
  bool AcceptFocus() const { return FAcceptFocus; }
  void setAcceptFocus(bool value) { FAcceptFocus = value; }
  QColor HiColor() const { return FHiColor; }
  void setHiColor(const QColor& value);
  QColor DownColor() const { return FDownColor; }
  void setDownColor(const QColor& value);
  QColor FontColor() const { return FFontColor; }
  void setFontColor(const QColor& value);
  bool CanDrag() const { return FCanDrag; }
  void setCanDrag(bool value) { FCanDrag = value; }
  int GroupIndex() const { return FGroupIndex; }
  void setGroupIndex(int value);  // 0 releases a Down button, no event
  bool Down() const { return FDown; }
  // true on a grouped button that is not Down: OnClick, then Select().
  // false: back to the normal look, no event. Group 0 is never Down.
  void setDown(bool value);
  bool DragAccept() const { return FDragAccept; }
  void setDragAccept(bool value);  // the drop-target look on or off

  QString Caption() const { return FCaption; }  // "&" marks the mnemonic
  void setCaption(const QString& value);
  int BevelWidth() const { return FBevelWidth; }  // pixels of each bevel, >= 1
  void setBevelWidth(int value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void setBorderStyle(TBorderStyle value);
  bool Ctl3D() const { return FCtl3D; }  // kept for completeness; draws nothing
  void setCtl3D(bool value) { FCtl3D = value; }
  // Face colour; an invalid colour (the default) follows the palette's
  // button colour.
  QColor Color() const;
  void setColor(const QColor& value);
  int Tag() const { return FTag; }
  void setTag(int value) { FTag = value; }
  // Cursor over a target that accepts a drag of this button.
  Qt::CursorShape DragCursor() const { return FDragCursor; }
  void setDragCursor(Qt::CursorShape value) { FDragCursor = value; }

  // Makes this button the Down one of its group and fires OnSelect, without
  // OnClick. Does nothing on group 0 or on a button that is already Down.
  void Select();

  // The current look, for painting and for tests.
  TBevelCut OuterBevel() const { return FOuterBevel; }
  TBevelCut InnerBevel() const { return FInnerBevel; }
  QColor CaptionColor() const { return FCaptionColor; }
  bool Hot() const { return FHot; }        // highlighted by the last mouse event
  bool Inside() const { return FInside; }  // pointer inside at the last event
  bool Dragging() const { return FDragging; }  // this button is being dragged
  // Holds the mouse capture: keeps tracking the pointer after it has left
  // (from a press until release, and while hot).
  bool HoldsMouse() const { return FCapture; }

  // Bevel colours of every button.
  static QColor LightColor() { return QColor(255, 255, 255); }
  static QColor ShadowColor() { return QColor(128, 128, 128); }
  static QColor BorderColor() { return QColor(0, 0, 0); }

  QSize sizeHint() const override { return {75, 25}; }

 signals:
  // Ungrouped: left release over the button. Grouped: left press on a button
  // that is not Down, before it goes Down; also setDown(true).
  void OnClick(TCrazyBtn* sender);
  // The button became Down.
  void OnSelect(TCrazyBtn* sender);
  // A drag of this button began (the pointer left it with the left button
  // held and CanDrag on).
  void OnStartDrag(TCrazyBtn* sender);
  // Emitted by the target button under the pointer: Enter when the drag comes
  // onto it, Over on each further move, Leave when it goes off it (also just
  // before a drop). pos is in the target's coordinates. accept comes in true
  // and the handler clears it to refuse the drop.
  void OnDragOver(TCrazyBtn* target, TCrazyBtn* source, QPoint pos, TCrazyBtn::DragState state,
                  bool& accept);
  // Emitted by the target when the left button is released over it and its
  // last OnDragOver accepted.
  void OnDragDrop(TCrazyBtn* target, TCrazyBtn* source, QPoint pos);
  // Emitted by the dragged button when the drag ends; target is the button
  // dropped on, or null when nothing was dropped.
  void OnEndDrag(TCrazyBtn* source, TCrazyBtn* target);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void TrackMouse(bool pressed, QPoint pos);
  void SetOuterBevel(TBevelCut value);
  void SetInnerBevel(TBevelCut value);
  void SetCaptionColor(const QColor& value);
  void SetCapture(bool on) { FCapture = on; }
  void SetNormalLook();
  void ResetMouseState();
  bool ClickConnected() const;
  void BeginDrag(QPoint globalPos);
  void DragTo(QPoint globalPos);
  void EndDrag(QPoint globalPos, bool drop);
  TCrazyBtn* ButtonAt(QPoint globalPos) const;

  // Properties.
  TBevelCut FNormalBevel = TBevelCut::Raised;
  bool FAcceptFocus = true;
  QColor FHiColor{255, 0, 0};
  QColor FDownColor{0, 0, 128};
  QColor FFontColor{0, 0, 0};
  bool FCanDrag = false;
  int FGroupIndex = 0;
  bool FDown = false;
  bool FDragAccept = false;
  QString FCaption;
  int FBevelWidth = 1;
  TBorderStyle FBorderStyle = TBorderStyle::None;
  bool FCtl3D = false;
  QColor FColor;
  int FTag = 0;
  Qt::CursorShape FDragCursor = Qt::DragMoveCursor;
  QPointer<QObject> FOwner;

  // Look and mouse state.
  TBevelCut FOuterBevel = TBevelCut::Raised;
  TBevelCut FInnerBevel = TBevelCut::None;
  QColor FCaptionColor{0, 0, 0};
  bool FHot = false;
  bool FInside = false;
  bool FCapture = false;
  bool FIgnoreUntilRelease = false;  // a cancelled drag: wait for the release

  // Drag state, on the dragged button.
  bool FDragging = false;
  QPointer<TCrazyBtn> FDragTarget;  // the button under the pointer
  bool FDragAccepted = false;       // what its last OnDragOver answered
};
