/* The C interface of the odrix engine library: plain exports with unmangled names.
 * Text crossing this border is NUL-terminated UTF-8; booleans are int32 (any non-zero
 * argument is true, every result is exactly 0 or 1). The library never hands memory
 * to a caller: every record and buffer belongs to the caller. */
#ifndef ODRIX_ENGINE_H
#define ODRIX_ENGINE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(ODRIX_ENGINE_BUILD)
#define ODRIX_API __declspec(dllexport)
#else
#define ODRIX_API __declspec(dllimport)
#endif
#else
#define ODRIX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 72 bytes, nine 8-byte fields, no padding. */
typedef struct OdrixCounters {
  double moveCounts;     /* sum of sqrt(dx^2 + dy^2) over relative packets, counts */
  double moveCm;         /* sum of sqrt((dx/cpiX)^2 + (dy/cpiY)^2) * 2.54, cm */
  double sumAbsDx;       /* sum of |dx| over relative packets */
  double sumAbsDy;       /* sum of |dy| over relative packets */
  double wheelNotches;   /* signed vertical wheel sum / 120 */
  double hwheelNotches;  /* signed horizontal wheel sum / 120 */
  double absolutePixels; /* path length between successive absolute positions, px */
  uint64_t leftClicks;   /* left-button-down packets */
  uint64_t mouseEvents;  /* mouse packets of any kind */
} OdrixCounters;

/* Command codes of the two queues. */
enum {
  ODRIX_TRAY_NONE = 0,
  ODRIX_TRAY_SHOW_MAIN_WINDOW = 1,
  ODRIX_TRAY_QUIT = 2,
  ODRIX_TRAY_TOGGLE_OVERLAY = 3,
  ODRIX_OVERLAY_NONE = 0,
  ODRIX_OVERLAY_HIDE = 1
};

/* Capture */
ODRIX_API int32_t odrix_start(void);
ODRIX_API void odrix_stop(void);
ODRIX_API int32_t odrix_is_running(void);
ODRIX_API void odrix_set_sensitivity(double cpiX, double cpiY);
ODRIX_API void odrix_snapshot(OdrixCounters* out);
ODRIX_API int32_t odrix_last_error(char* buf, int32_t cap);

/* Measurement window */
ODRIX_API void odrix_measure_start(void);
ODRIX_API void odrix_measure_peek(OdrixCounters* out);
ODRIX_API void odrix_measure_stop(OdrixCounters* out);

/* Keys */
ODRIX_API void odrix_set_key_capture(int32_t on);
ODRIX_API int32_t odrix_key_capture_enabled(void);
ODRIX_API int32_t odrix_key_count_entries(void);
ODRIX_API void odrix_key_count_at(int32_t index, int32_t* vkey, uint64_t* count);

/* Devices */
ODRIX_API int32_t odrix_device_count(void);
ODRIX_API int32_t odrix_device_name(int32_t index, char* buf, int32_t cap);

/* Tray icon */
ODRIX_API int32_t odrix_tray_enable(const char* tooltip);
ODRIX_API void odrix_tray_disable(void);
ODRIX_API void odrix_tray_set_tooltip(const char* tooltip);
ODRIX_API int32_t odrix_tray_is_enabled(void);
ODRIX_API int32_t odrix_tray_take_command(void);

/* Overlay capsule */
ODRIX_API int32_t odrix_overlay_set_enabled(int32_t on);
ODRIX_API int32_t odrix_overlay_is_enabled(void);
ODRIX_API void odrix_overlay_update(double todayCm, double goalCm, int32_t dark);
ODRIX_API void odrix_overlay_set_click_through(int32_t on);
ODRIX_API int32_t odrix_overlay_take_command(void);

/* Window and system */
ODRIX_API void odrix_window_show(void);
ODRIX_API void odrix_window_hide(void);
ODRIX_API int32_t odrix_window_is_visible(void);
ODRIX_API void odrix_set_close_to_tray(int32_t on);
ODRIX_API int32_t odrix_should_close_to_tray(void);
ODRIX_API void odrix_ime_set_enabled(int32_t on);
ODRIX_API void odrix_mica_set_enabled(int32_t enable, int32_t dark);
ODRIX_API int32_t odrix_make_dpi_aware(void);

/* Autostart */
ODRIX_API int32_t odrix_autostart_set_enabled(int32_t on);
ODRIX_API int32_t odrix_autostart_is_enabled(void);

/* Token protection */
ODRIX_API int32_t odrix_secure_protect(const char* plainUtf8, uint8_t* out, int32_t cap);
ODRIX_API int32_t odrix_secure_unprotect(const char* base64, uint8_t* out, int32_t cap);

#ifdef __cplusplus
}

static_assert(sizeof(OdrixCounters) == 72, "OdrixCounters is 72 bytes");
static_assert(offsetof(OdrixCounters, moveCounts) == 0);
static_assert(offsetof(OdrixCounters, moveCm) == 8);
static_assert(offsetof(OdrixCounters, sumAbsDx) == 16);
static_assert(offsetof(OdrixCounters, sumAbsDy) == 24);
static_assert(offsetof(OdrixCounters, wheelNotches) == 32);
static_assert(offsetof(OdrixCounters, hwheelNotches) == 40);
static_assert(offsetof(OdrixCounters, absolutePixels) == 48);
static_assert(offsetof(OdrixCounters, leftClicks) == 56);
static_assert(offsetof(OdrixCounters, mouseEvents) == 64);
#endif

#endif
