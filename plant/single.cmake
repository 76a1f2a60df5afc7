target_sources(zelk_plant PRIVATE
    poly_pattern.h poly_pattern.cpp
    pole_list.h pole_list.cpp
    step_entry.h step_entry.cpp
    plant_dialog.h plant_dialog.cpp
    state_space_form.h state_space_form.cpp
    num_denom_form.h num_denom_form.cpp
    zpk_form.h zpk_form.cpp
)
