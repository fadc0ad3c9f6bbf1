// The export buttons of a report page (class "export-buttons", made by the partial
// "exportButtons"): "Export CSV..." saves the page's tables as a CSV file, "Export
// Spreadsheet..." opens the spreadsheet export dialog with them. The tables are those of class
// "report", each row as shown (sorted as the user sorted it), a cell spanning columns followed
// by empty cells; a cell's "data-export" attribute, when it has one, is what goes out for it.
// The plug-in's "zenvika" object does the saving: where there is none (the page opened in a
// browser) the buttons are not shown.
(function () {
    "use strict";

    function cellText(cell) {
        if (cell.hasAttribute("data-export"))
            return cell.getAttribute("data-export");
        return cell.textContent.replace(/\s+/g, " ").trim();
    }

    function tables() {
        return window.ReportTables ? window.ReportTables.tables()
                                   : Array.prototype.slice.call(document.querySelectorAll("table.report"));
    }

    function rowsOf(table) {
        return window.ReportTables ? window.ReportTables.rows(table) : Array.prototype.slice.call(table.rows);
    }

    // The rows of every table, an empty row between two tables.
    function matrix() {
        var rows = [];
        tables().forEach(function (table, index) {
            if (index > 0)
                rows.push([""]); // an empty array would reach the plug-in as an object
            rowsOf(table).forEach(function (row) {
                var cells = [];
                Array.prototype.forEach.call(row.cells, function (cell) {
                    cells.push(cellText(cell));
                    for (var i = 1; i < cell.colSpan; ++i)
                        cells.push("");
                });
                rows.push(cells);
            });
        });
        return rows;
    }

    function fileName() {
        return document.body.getAttribute("data-export-name") || document.title || "Report";
    }

    var actions = {
        csv: function () { window.zenvika.exportCSV(matrix()); },
        spreadsheet: function () {
            window.zenvika.exportSpreadsheet({fileName: fileName(), title: document.title, matrix: matrix()});
        }
    };

    function install() {
        var available = typeof window.zenvika === "object" && window.zenvika !== null;
        Array.prototype.forEach.call(document.querySelectorAll(".export-buttons"), function (buttons) {
            buttons.hidden = !available;
            Array.prototype.forEach.call(buttons.querySelectorAll("button[data-export-as]"), function (button) {
                var action = actions[button.getAttribute("data-export-as")];
                if (!action)
                    return;
                button.addEventListener("click", action);
                button.disabled = false;
            });
        });
    }

    // After the tables' own script has laid out long tables, so every row is there.
    if (document.readyState === "loading")
        document.addEventListener("DOMContentLoaded", install);
    else
        install();
})();
