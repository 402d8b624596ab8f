/*
 * Builds the engine's small forms as dialog models in code and runs them. EngineForm makes the
 * form, AddControl places sized controls on it, and IconPicture turns a system icon into
 * bitmap-file bytes for an image control. RunModal pumps the thread's messages while a
 * Win32DialogWindow shows the form, until the caller's test says the form was answered.
 */
#include "win32/engine_forms.h"

#include "text/code_page.h"

namespace qm::platform::win32 {

std::unique_ptr<DialogForm> EngineForm(const std::string& caption, const char* border, int width,
                                       int height) {
  auto form = std::make_unique<DialogForm>(CodePage::Windows1252());
  form->SetStr("Caption", caption);
  form->SetStr("BorderStyle", border);
  // An empty set gives the form no border icons; a caller such as the language dialog sets its own
  // afterwards.
  form->SetSetMembers("BorderIcons", {});
  form->SetInt("ClientWidth", width);
  form->SetInt("ClientHeight", height);
  form->SetStr("Font.Name", kFormFontName);
  form->SetInt("Font.Height", kFormFontHeight);
  return form;
}

Component& AddControl(DialogForm& form, const char* cls, const char* name, int left, int top,
                      int width, int height) {
  Component& c = form.AddComponent(*FindControlClass(cls), name, form);
  c.SetInt("Left", left);
  c.SetInt("Top", top);
  c.SetInt("Width", width);
  c.SetInt("Height", height);
  return c;
}

std::string IconPicture(const wchar_t* icon, int size) {
  HICON handle = LoadIconW(nullptr, icon);
  if (!handle) return "";
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  // A positive height makes the section bottom-up, the row order that a bitmap file with the same
  // positive height expects.
  info.bmiHeader.biHeight = size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return "";
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  RECT all = {0, 0, size, size};
  // The face colour goes down first, so where the icon is transparent the picture shows the
  // dialog's face.
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  DrawIconEx(dc, 0, 0, handle, size, size, 0, nullptr, DI_NORMAL);
  // GDI may batch the drawing; flushing makes it land in `bits` before they are copied out.
  GdiFlush();
  // Four bytes a pixel and no row padding: a 32-pixel icon gives 32 × 32 × 4 = 4096 bytes.
  const size_t pixels = static_cast<size_t>(size) * size * 4;
  BITMAPFILEHEADER header{};
  header.bfType = 0x4D42;
  // The pixels follow the two headers directly, because a 32-bit bitmap has no colour table.
  header.bfOffBits = sizeof header + sizeof info.bmiHeader;
  header.bfSize = static_cast<DWORD>(header.bfOffBits + pixels);
  std::string file(reinterpret_cast<const char*>(&header), sizeof header);
  file.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  file.append(static_cast<const char*>(bits), pixels);
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return file;
}

void RunModal(const Win32DialogWindow& dialog, const std::function<bool()>& answered) {
  MSG message;
  while (!answered() && IsWindow(dialog.Window())) {
    // With nothing queued, sleep until a message arrives instead of spinning, then test `answered`
    // again.
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (TranslateDialogMessage(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace qm::platform::win32
