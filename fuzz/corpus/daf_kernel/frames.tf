KPL/FK
\begindata
FRAME_X = 1
\begintext
