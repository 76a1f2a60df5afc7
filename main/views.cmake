# The views of the main window and the text they show.
target_sources(zelk_main PRIVATE
    render.h render.cpp
    views.cpp
)
