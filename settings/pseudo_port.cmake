target_sources(zelk_settings PRIVATE
    pseudo_port_form.h pseudo_port_form.cpp
)
