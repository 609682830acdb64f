import QtQuick 2.12

// The panels' root: transparent, so the scene shows through everywhere.
Item {
}
