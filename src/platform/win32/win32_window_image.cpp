// Screenshots of dialog windows. The window is brought to the top and painted, then its
// rectangle, frame and caption included, is copied off the screen: that is the picture a
// person sees, drawn by the system's own controls.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_dialog_view.h"
#include "platform/win32/win32_text.h"

namespace platform {

namespace {

// PNG needs a deflate stream; stored blocks (no compression) keep the writer short, and
// screenshots are few and small.
uint32_t Crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
    // The table is built on the first call and kept. Each entry is the remainder of one byte value
    // after eight shifts, which lets the loop below take a whole byte per step instead of a bit.
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The inversion here and at the end lets calls be chained: passing an earlier result as crc
    // continues that checksum over the next bytes. The default of 0 starts a new one.
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// PNG stores its numbers with the highest byte first: 600 is 0x258 and goes out as 00 00 02 58.
void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the data alone, while the checksum covers type and data but not the length.
// That is why start is taken after the length has been written. Exactly four characters of type
// are used.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBig32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

// An RGB PNG of width x height pixels given as 32-bit BGRX rows, top first.
std::vector<uint8_t> Png(const std::vector<uint32_t>& pixels, int width, int height) {
    std::vector<uint8_t> raw;
    // Each row takes one filter byte and three bytes per pixel, so a 2 x 2 picture needs 2 * (2 *
    // 3 + 1) = 14 bytes.
    raw.reserve(static_cast<size_t>(height) * (static_cast<size_t>(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                      static_cast<size_t>(x)];
            // A pixel read as a 32-bit number has red in bits 16 to 23, green in 8 to 15 and blue
            // in 0 to 7. The cast keeps the low byte after each shift, and the unused top byte is
            // dropped.
            raw.push_back(static_cast<uint8_t>(p >> 16));
            raw.push_back(static_cast<uint8_t>(p >> 8));
            raw.push_back(static_cast<uint8_t>(p));
        }
    }
    // The two bytes are the zlib header. Read as one number, 0x7801 is 30721 = 31 * 991, and zlib
    // requires a multiple of 31.
    std::vector<uint8_t> z = {0x78, 0x01};
    // This is the Adler-32 checksum that ends a zlib stream. It runs over the raw bytes, not over
    // the blocks written below. A single zero byte would give a = 1 and b = 1.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block has a 16-bit length, so longer data is split: 70000 bytes become blocks of
    // 65535 and 4465. The test for at == 0 makes even empty data produce one final block, which
    // the stream needs to be complete.
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        // The length and its complement go low byte first, unlike the numbers of PNG: 4465 is
        // 0x1171 and is written as 71 11 8E EE.
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        if (last) break;
    }
    PutBig32(z, (b << 16) | a);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, static_cast<uint32_t>(width));
    PutBig32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    return out;
}

// Pumps the thread's messages for a while, so that every window has painted.
void Settle(Win32EventLoop& loop, int ms) {
    // The condition never holds, so only the time limit ends the loop.
    loop.RunUntil([] { return false; }, ms);
}

}  // namespace

// The path is UTF-8, and missing folders on the way are created. The result is false when there is
// no window, its rectangle is empty, the copy fails or the file cannot be written completely.
bool Win32Backend::SaveScreenshot(Dialog& dlg, const std::string& pngPath) {
    Win32DialogView* view = Shown(dlg);
    if (!view || !view->Window()) return false;
    HWND wnd = view->Window();
    // Showing without activating leaves the keyboard focus where it was. Raising and repainting
    // must come before the copy, because the pixels are read from the screen and a window above
    // would be in the picture.
    if (!::IsWindowVisible(wnd)) ::ShowWindow(wnd, SW_SHOWNOACTIVATE);
    ::SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ::RedrawWindow(wnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Settle(loop_, 150);

    RECT r{};
    ::GetWindowRect(wnd, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return false;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row is always a whole number of 4-byte units, so the rows have no padding and
    // the bitmap can be copied below as one block.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bitmap && bits) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        // CAPTUREBLT also takes in layered windows. GdiFlush then makes sure the drawing has
        // reached the bitmap's memory before it is read directly, and the bitmap is deselected so
        // that it can be deleted.
        ok = ::BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY | CAPTUREBLT) !=
             FALSE;
        ::GdiFlush();
        ::SelectObject(memory, old);
    }
    std::vector<uint32_t> pixels;
    if (ok) {
        const auto* p = static_cast<const uint32_t*>(bits);
        // The pixels are copied out first because the memory behind bits goes away with the
        // bitmap.
        pixels.assign(p, p + static_cast<size_t>(width) * static_cast<size_t>(height));
    }
    if (bitmap) ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    if (!ok) return false;

    namespace fs = std::filesystem;
    // Going through u8string makes the path class read the bytes as UTF-8 and not in the ANSI code
    // page.
    const fs::path path(std::u8string(pngPath.begin(), pngPath.end()));
    if (path.has_parent_path()) {
        // An error here is not reported by itself: if the folder is missing, opening the file
        // fails and the result is false.
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
    }
    const std::vector<uint8_t> file = Png(pixels, width, height);
    FILE* out = ::_wfopen(path.wstring().c_str(), L"wb");
    if (!out) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // as well, since buffered bytes may only reach the disk at that point.
    return std::fclose(out) == 0 && written;
}

}  // namespace platform
