#pragma once
// Turns frames of the 80 by 25 model into the escape sequences that bring a
// character terminal up to date. Pure: it only produces bytes; whoever owns
// the terminal writes them (one write per frame).
//
// The renderer remembers what the terminal shows (cells, cursor position,
// visibility and shape, colours) and sends only what changed. Everything it
// sends is ECMA-48 / xterm: CUP and relative moves, SGR, ECH and EL, DECTCEM,
// DECAWM and DECSCUSR (the Linux console's own cursor-shape sequence there).
//
// A terminal smaller than the model shows part of it. Its last row shows
// row 25 (where the program asks for Enter); the rows above show a window
// on rows 1 to 24, and the columns a window on columns 1 to 80. A single
// row is a window on all 25 rows. The windows are decided only by frames
// that show the cursor (the waits for a key), never by where drawing
// leaves a hidden cursor: the rows window is the lowest that holds the
// cursor, the columns window the leftmost, except that along the row it
// was last decided on it moves only as far as keeps the cursor in view.
//
// A terminal larger than the model shows it at the top left, and the cells
// beyond it keep the terminal's default colours.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/terminal_sequences.h"

namespace platform {

struct TerminalOptions {
    int rows = screen_rows;
    int columns = screen_columns;
    // Glyphs as UTF-8; otherwise plain ASCII stand-ins.
    bool utf8 = true;
    // The Linux console: bright foregrounds as bold, its own cursor shapes.
    bool linux_console = false;
    // Puts back the user's cursor shape once one of ours was shown: the
    // shape the terminal reported at start, or else DECSCUSR 0, the
    // terminal's own configured default. (terminfo Se is no use here: it
    // makes a steady block of a user's bar.)
    std::string cursor_shape_reset = std::string(sequences::default_cursor_style);
    // Without back-colour erase (terminfo bce) erased cells take the default
    // colours, so coloured blanks must be written as spaces.
    bool back_colour_erase = true;
    // ECH is there (terminfo ech).
    bool erase_characters = true;
    // Keypad transmit mode (terminfo smkx, rmkx): on with the first paint,
    // off again in the restore sequence.
    std::string keypad_on;
    std::string keypad_off;
    // A question for the terminal (the user's cursor shape), sent once at the
    // head of the first paint: by then start-up can no longer fail, so the
    // answer never lands in the shell, and no shape of ours has been sent,
    // so it is the user's.
    std::string first_paint_query;
};

class TerminalRenderer {
public:
    explicit TerminalRenderer(const TerminalOptions& options = {});

    // Appends the bytes that make the terminal show `frame`. True when they
    // change what restore_sequence gives: the first paint, and the first
    // cursor shape of ours.
    bool render(const Frame& frame, std::string& out);
    std::string render(const Frame& frame);

    // The terminal was resized (or its contents are no longer known): the
    // next render clears it and paints everything, cursor included.
    void resize(int rows, int columns);
    void repaint_all();
    int rows() const { return options_.rows; }
    int columns() const { return options_.columns; }

    // Bytes that give the terminal back: auto-wrap on, default colours, the
    // user's cursor shape if ever ours was shown, cursor visible on a fresh
    // line below the last screen, which stays visible. Empty while nothing
    // was ever drawn.
    std::string restore_sequence() const;

    // Before a wait for a key with the cursor hidden (the key pause): the
    // hidden cursor stands where the last text went, and a window smaller
    // than the screen that does not show its row is moved to show it last.
    // True when it moved: the frame is to be rendered again.
    bool bring_hidden_cursor_into_view(const Frame& frame);
    // The terminal told us its cursor shape after we started.
    void set_cursor_shape_reset(std::string reset) { options_.cursor_shape_reset = std::move(reset); }
    // Whether restore_sequence holds cursor_shape_reset (the Linux console
    // has a reset of its own).
    bool restores_cursor_shape() const {
        return shown_.ever_drawn && shown_.shape_changed && !options_.linux_console;
    }
    std::string_view cursor_shape_reset() const { return options_.cursor_shape_reset; }

private:
    using Glyph = Utf8Bytes;

    // Where the windows of a smaller terminal stand.
    struct View {
        int top = 1;   // model row on terminal row 1
        int left = 1;  // model column on terminal column 1
        int row = 0;   // the cursor's model row when `left` was decided; 0 none
    };

    // The cursor on the terminal.
    struct Placement {
        bool visible = false;
        int row = 1;
        int column = 1;
        CursorShape shape = CursorShape::hidden;
    };

    // The SGR state in effect. Not known at start: whatever the shell left
    // (underline, reverse, bold) is cleared with SGR 0 before any colour.
    struct Pen {
        bool known = false;
        // Empty once known: SGR 0, the terminal's own default colours.
        std::optional<int> attribute;
        friend bool operator==(const Pen&, const Pen&) = default;
    };

    // What the terminal shows as far as the renderer knows, besides its
    // cells.
    struct ShownState {
        bool painted = false;         // false: next render clears and paints all
        Pen pen;
        bool cursor_known = false;
        int cursor_row = 1;
        int cursor_column = 1;
        bool cursor_visible = true;   // the user's cursor is visible at start
        std::optional<CursorShape> cursor_shape;  // empty: not known to be ours
        bool shape_changed = false;  // a shape was ever sent: the user's must come back
        bool ever_drawn = false;
        // Keypad transmit mode is on: a stop gives the terminal back with it
        // off, so every full repaint after one turns it on again.
        bool keypad_sent = false;
    };

    // The front grid: what the terminal shows, cells and all. The cells
    // start a cache line: every frame compares all of them, and placed just
    // after the state that comparison measured a tenth slower.
    struct Shown : ShownState {
        alignas(64) CellGrid cells{};
    };

    // A box of cells, rows top to bottom and columns first to last.
    struct Box {
        int top = 0;
        int bottom = 0;
        int first_column = 0;
        int last_column = 0;
    };

    // What the cell updates of one frame came to besides their bytes.
    struct Composed {
        bool moved = false;          // a cursor movement was sent (a clear counts)
        std::optional<Box> written;  // the cells written; empty: none
        void note_written(int row, int first_column, int last_column);
    };

    // One composition under way: the state it brings up to date, where its
    // bytes go and what it has done so far.
    struct Composition {
        Shown& shown;
        std::string& out;
        Composed done{};
    };

    void compose_frame(Shown& shown, const CellGrid& cells, const Placement& cursor, std::string& out);
    Composed compose(Shown& shown, const CellGrid& cells, std::string& out);
    int visible_rows() const;
    int visible_columns() const;
    bool has_margin() const;

    void reset_view();
    void follow_cursor(const Frame& frame);
    int window_top_for(int row) const;
    int model_row(int row) const;
    const CellGrid& view_of(const CellGrid& model);
    Placement place_cursor(const Frame& frame) const;
    static bool writes_only_beside_cursor(const Composed& composed, int old_row, int old_column,
                                          const Placement& cursor);

    void paint_background(Composition& c, const CellGrid& cells);
    int most_common_attribute(const CellGrid& cells) const;
    void update_row(Composition& c, const CellGrid& cells, int row);
    bool erase_blank_run(Composition& c, const CellGrid& cells, int row, int column, int& next_column);
    void write_cell(Composition& c, const Cell& cell, int row, int column);

    void move_to(Composition& c, int row, int column);
    std::size_t rewrite_cost(const Shown& shown, int row, int from_column, int to_column) const;
    void set_pen(Composition& c, int attribute) const;
    void set_shape(Composition& c, CursorShape shape) const;

    TerminalOptions options_;
    std::array<Glyph, 256> glyphs_{};
    Shown shown_;
    View view_;
    CellGrid view_cells_{};  // scratch: what a smaller terminal shows
    std::string body_;       // scratch: the cell updates of one frame
    std::string placement_;  // scratch: the cursor's move and shape
};

}  // namespace platform
