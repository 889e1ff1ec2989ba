/*
 * Hands the view's client area to assistive tools as a COM object that lives by its reference
 * count. ReportAccessibleObject makes the object, has LresultFromObject wrap it in the message's
 * result and drops its own reference, so from then on clients decide how long it lives. Where the
 * child id decides the answer, Self checks it. The only state is a window handle and the count;
 * answers about text, place and focus come from the window at the time of the call.
 */
#include "report_accessible.h"

#include <oleacc.h>

#include <string>

namespace {

// The one object of the view: no children, so every child id but
// CHILDID_SELF is refused.
class ReportAccessible : public IAccessible {
 public:
  explicit ReportAccessible(HWND view) : view_(view) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all three.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    // The count is not read again after this: the return uses the local copy, since the member is
    // gone once the object is deleted.
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IDispatch: clients call IAccessible directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    // The view's window object, which the system makes.
    return AccessibleObjectFromWindow(view_, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                      reinterpret_cast<void**>(parent));
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
    if (!child) return E_POINTER;
    *child = nullptr;
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    return Text(child, name, kReportName);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    if (!Self(child)) return E_INVALIDARG;
    // The length leaves out the terminator, hence the extra character in the buffer. A text of 5
    // characters gets a buffer of 6, and the resize cuts it to the 5 that were copied.
    const int length = GetWindowTextLengthW(view_);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(view_, text.data(), length + 1)));
    *value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *value ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override { return None(child, text); }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    // Set before the child id is checked, so a refused caller still gets VT_EMPTY. VariantInit
    // does not free what was there, as an out parameter may arrive uninitialised.
    VariantInit(role);
    if (!Self(child)) return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = ROLE_SYSTEM_TEXT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    VariantInit(state);
    if (!Self(child)) return E_INVALIDARG;
    state->vt = VT_I4;
    // GetFocus knows only the calling thread's focus, so the focused bit depends on this running
    // on the view's thread.
    state->lVal = STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE | (GetFocus() == view_ ? STATE_SYSTEM_FOCUSED : 0);
    // IsWindowVisible is also false when a parent window is hidden.
    if (!IsWindowVisible(view_)) state->lVal |= STATE_SYSTEM_INVISIBLE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override { return None(child, text); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override { return None(child, text); }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    VariantInit(focus);
    // S_FALSE with VT_EMPTY says that the focus is elsewhere; it is not an error.
    if (GetFocus() != view_) return S_FALSE;
    focus->vt = VT_I4;
    focus->lVal = CHILDID_SELF;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!selection) return E_POINTER;
    VariantInit(selection);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* text) override { return None(child, text); }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    if (!Self(child)) return E_INVALIDARG;
    if (flags & SELFLAG_TAKEFOCUS) SetFocus(view_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    if (!Self(child)) return E_INVALIDARG;
    RECT client;
    GetClientRect(view_, &client);
    // A client rectangle starts at 0,0, so its right and bottom are already the size and only the
    // corner needs converting. A client area of 400 by 300 whose corner is at 120,80 on the screen
    // gives 120, 80, 400, 300.
    POINT corner{0, 0};
    ClientToScreen(view_, &corner);
    *left = corner.x;
    *top = corner.y;
    *width = client.right;
    *height = client.bottom;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long, VARIANT, VARIANT* end) override {
    if (end) VariantInit(end);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
    if (!child) return E_POINTER;
    VariantInit(child);
    RECT client;
    GetClientRect(view_, &client);
    POINT point{x, y};
    ScreenToClient(view_, &point);
    // PtInRect leaves out the right and bottom edges: at a width of 400, x = 399 hits and x = 400
    // misses.
    if (!PtInRect(&client, point)) return S_FALSE;
    child->vt = VT_I4;
    child->lVal = CHILDID_SELF;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  // Private, so that outside code cannot delete the object or put it on the stack; it goes through
  // Release.
  virtual ~ReportAccessible() = default;
  static bool Self(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }
  HRESULT Text(const VARIANT& child, BSTR* out, const wchar_t* text) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!Self(child)) return E_INVALIDARG;
    *out = SysAllocString(text);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  // For text properties the report does not have: a null string with S_FALSE, or E_INVALIDARG for
  // a child id other than the object itself.
  HRESULT None(const VARIANT& child, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Self(child) ? S_FALSE : E_INVALIDARG;
  }

  HWND view_;
  // Starts at 1 for the creator, who must call Release once.
  LONG references_ = 1;
};

}  // namespace

LRESULT ReportAccessibleObject(HWND view, WPARAM wParam, LPARAM lParam) {
  // Compared as 32 bits, because the object id is a negative 32-bit number and may reach a 64-bit
  // lParam with or without its sign extended.
  if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT)) return DefWindowProcW(view, WM_GETOBJECT, wParam, lParam);
  ReportAccessible* object = new ReportAccessible(view);
  const LRESULT result = LresultFromObject(IID_IAccessible, wParam, object);
  // Gives up the creator's reference. If wrapping failed and nobody else holds one, this deletes
  // the object, so it must come after LresultFromObject.
  object->Release();
  return result;
}
