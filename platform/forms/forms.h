#pragma once
// The form, the application object and the screen. User-interface thread
// only.

#include <string>
#include <vector>

#include "platform/forms/controls.h"

// A dialog window: a fixed client size, a title bar with the window menu and
// a close button only, centred on the screen when first shown, the button
// face colour behind its controls and the design font. Escape closes
// nothing. Closing hides it; the owner destroys it (the application, after
// its message loop has ended).
//
// Destroying a form destroys its controls and components first (their
// events no longer delivered), then its window.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  void SetCaption(const std::string& Value);
  void SetClientSize(int AClientWidth, int AClientHeight);

  void Show();

  // Every control is in place (the design has been read): the tab chain is
  // set from the tab orders, and the first tab stop takes the focus. Tab
  // orders changed later set the chain again.
  void Loaded();
  bool IsLoaded() const { return FLoaded; }
  // The window's tab stops in the order Tab visits them: the form's own
  // controls by tab order, each followed by the tab stops placed on it
  // (a page control's pages in page order).
  std::vector<TWinControl*> TabChain() const;

  // Runs OnCreate in the guard (once the form is loaded).
  void DoCreate();
  TNotifyEvent OnCreate;

 private:
  void ApplyTabChain();

  friend class TWinControl;
  bool FLoaded = false;
};

// A window's handle, as the Windows API names it (none with Qt).
struct HWND__;

// The application object: one per program, made first in main (and by the
// test mains), reached as Application while it lives. It brings up the
// toolkit; it owns the forms CreateForm makes.
class TApplication : public TComponent {
 public:
  // The toolkit's own command-line options are its (Qt: -platform, ...);
  // the program reads none.
  TApplication(int& ArgC, char** ArgV);
  ~TApplication() override;

  // Readies the program-wide services a window needs: the message serving of
  // the engine's waits, whose escaping errors go to the standard error box
  // (Windows: the common controls).
  void Initialize();

  // The main form has a taskbar button of its own (in Qt every top-level
  // window has one).
  bool MainFormOnTaskBar = false;

  // The window, taskbar and message box icon, from the program's artwork.
  void SetIcon(const std::string& ArtworkName);

  // Makes a form owned by the application; the first one is the main form.
  template <typename TFormClass>
  void CreateForm(TFormClass*& Reference) {
    Reference = new TFormClass(this);
    if (FMainForm == nullptr) FMainForm = Reference;
  }

  // Shows the main form and processes messages until it is closed; then
  // destroys the forms, so a handler still running when the window closed
  // has returned before its form goes. The message loop's exit code.
  int Run();
  // Handles the messages waiting now, then returns.
  void ProcessMessages();

  // The executable's file name up to its first dot: the caption of every
  // message box. The program never sets it.
  std::string Title() const;

  // The window that owns what the application hands to the system (the
  // shell's launches): the main form's while the message loop runs, else
  // none. Qt has no such handle: always none.
  HWND__* Handle() const;

  chronalt::forms::ApplicationPeer* Peer() const { return FPeer.get(); }

 private:
  TForm* FMainForm = nullptr;
  chronalt::forms::PeerPtr<chronalt::forms::ApplicationPeer> FPeer;
};

extern TApplication* Application;

// The one cursor of the whole application: crDefault lets each control show
// its own; any other overrides them all.
class TScreen {
 public:
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);

 private:
  TCursor FCursor = crDefault;
};

extern TScreen* const Screen;
