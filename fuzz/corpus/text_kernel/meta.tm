KPL/MK
\begindata
PATH_VALUES = ( 'kernels' )
PATH_SYMBOLS = ( 'K' )
KERNELS_TO_LOAD = ( '$K/one.bsp', '$K/two+'
'.tpc' )
\begintext
