# What the program is called and by whom, for the build and the executable's resources.
set(PARLUNE_PRODUCT_NAME "Parlune")
set(PARLUNE_COMPANY "Oskerfell")
set(PARLUNE_VERSION "0.1.63")
